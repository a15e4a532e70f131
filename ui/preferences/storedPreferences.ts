// The three values the page keeps across restarts, in localStorage as text.
// Everything else starts afresh at each launch.

export type Theme = "dark" | "light";

export const STORAGE_KEYS = {
  slaps: "bonko_slaps",
  theme: "bonko_theme",
  sound: "bonko_sound",
} as const;

export interface StoredPreferences {
  slaps: number;
  /** Kept as stored: any text but "light" shows the dark look. */
  theme: string;
  activeSoundId: string;
}

/**
 * The page only ever stores decimal digits here. Anything else (edited by hand,
 * say) counts from its leading digits, or from 0 when it has none.
 */
export function parseSlapCount(text: string | null): number {
  if (text === null) return 0;
  const match = /^\s*\d+/.exec(text);
  if (!match) return 0;
  const count = Number(match[0]);
  return Number.isSafeInteger(count) ? count : 0;
}

const orDefault = (text: string | null, fallback: string): string => (text === null || text === "" ? fallback : text);

export function readStoredPreferences(storage: Pick<Storage, "getItem">): StoredPreferences {
  return {
    slaps: parseSlapCount(storage.getItem(STORAGE_KEYS.slaps)),
    theme: orDefault(storage.getItem(STORAGE_KEYS.theme), "dark"),
    activeSoundId: orDefault(storage.getItem(STORAGE_KEYS.sound), "default"),
  };
}

/** A stored theme other than "light" is shown dark; toggling from it gives light. */
export function toggledTheme(theme: string): Theme {
  return theme === "light" ? "dark" : "light";
}
