import type { SoundInfo } from "../backend/contract";

/** One row of the Sound Library as the page keeps it. */
export interface SoundEntry {
  id: string;
  name: string;
  /** A built-in sound's bare file name, or an imported file's full path. */
  file: string;
  desc: string;
}

/** Every imported entry's description. */
export const IMPORTED_SOUND_DESC = "Imported sound";

/** The built-in sounds, in library order; a fresh library holds these. */
export const SOUND_CATALOGUE: readonly SoundEntry[] = [
  { id: "default", name: "Bonko (Default)", file: "bonkooo.mp3", desc: "The classic focus alarm" },
  { id: "sexy", name: "💋 Woman", file: "sexy.mp3", desc: "Expressive MacBook vibes" },
  { id: "goat", name: "🐐 Goat", file: "goat.mp3", desc: "The farm animal behavior" },
  { id: "yamete", name: "🍒 Yamete", file: "yamete.mp3", desc: "Yamete kudasai! begging" },
  { id: "fart", name: "💨 Fart", file: "fart.mp3", desc: "Laptop biological warfare" },
  { id: "whiny", name: "🗣️ Whiny", file: "male.mp3", desc: "Classic pain energy" },
  { id: "uoooo", name: "Uoooo Motivation", file: "uoooo.mp3", desc: "Extreme hype for work" },
  { id: "weird", name: "👽 Alien Abduction", file: "bonkooo.mp3", desc: "A bit out of this world" },
];

/** Ids whose rows the library never lets the user delete. */
export const UNDELETABLE_SOUND_IDS: ReadonlySet<string> = new Set(["default", "uoooo", "weird"]);

/**
 * The entry nags, previews and the detectors use: the one the user chose, or
 * the library's first entry when that id is gone (an import of an earlier run).
 */
export function activeSound(sounds: readonly SoundEntry[], activeSoundId: string): SoundEntry {
  const chosen = sounds.find((entry) => entry.id === activeSoundId);
  if (chosen) return chosen;
  // The first entry is the undeletable default, so an empty library cannot happen
  // through the page; the catalogue's first entry keeps the type honest anyway.
  return sounds[0] ?? (SOUND_CATALOGUE[0] as SoundEntry);
}

/** What the backend is told about a sound: no description. */
export function toSoundInfo({ id, name, file }: SoundEntry): SoundInfo {
  return { id, name, file };
}
