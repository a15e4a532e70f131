// The values the page keeps across restarts, in localStorage as text.
// Everything else starts afresh at each launch.

export type Theme = "dark" | "light";

export const STORAGE_KEYS = {
  slaps: "bonko_slaps",
  theme: "bonko_theme",
  sound: "bonko_sound",
  quietDuringCalls: "bonko_quiet_during_calls",
  quietDuringPresentations: "bonko_quiet_during_presentations",
} as const;

export interface StoredPreferences {
  slaps: number;
  /** Kept as stored: any text but "light" shows the dark look. */
  theme: string;
  activeSoundId: string;
  isQuietDuringCalls: boolean;
  isQuietDuringPresentations: boolean;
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

/**
 * The page stores a switch as "true" or "false". Only "false" turns it off:
 * a value that is missing or mangled leaves the switch on, its safe side,
 * rather than roasting someone in the middle of a call.
 */
export function parseStoredSwitch(text: string | null): boolean {
  return text !== "false";
}

/** How a switch is written, so that `parseStoredSwitch` reads it back. */
export const storedSwitchText = (isOn: boolean): string => (isOn ? "true" : "false");

const orDefault = (text: string | null, fallback: string): string => (text === null || text === "" ? fallback : text);

export function readStoredPreferences(storage: Pick<Storage, "getItem">): StoredPreferences {
  return {
    slaps: parseSlapCount(storage.getItem(STORAGE_KEYS.slaps)),
    theme: orDefault(storage.getItem(STORAGE_KEYS.theme), "dark"),
    activeSoundId: orDefault(storage.getItem(STORAGE_KEYS.sound), "default"),
    isQuietDuringCalls: parseStoredSwitch(storage.getItem(STORAGE_KEYS.quietDuringCalls)),
    isQuietDuringPresentations: parseStoredSwitch(storage.getItem(STORAGE_KEYS.quietDuringPresentations)),
  };
}

/** A stored theme other than "light" is shown dark; toggling from it gives light. */
export function toggledTheme(theme: string): Theme {
  return theme === "light" ? "dark" : "light";
}
