// The values the page keeps across restarts, in localStorage as text. A
// missing key, or a value the page would never have written, reads as the
// value a fresh profile starts with; nothing here throws.

import { INTERFACE_SIZES, type InterfaceSize } from "../backend/contract";
import { type StoredLibrary, parseStoredLibrary } from "./storedLibrary";
import { type WorkingHoursChoice, parseStoredWorkingHours } from "./workingHours";

export type Theme = "dark" | "light";

export const STORAGE_KEYS = {
  slaps: "bonko_slaps",
  theme: "bonko_theme",
  higherContrast: "bonko_higher_contrast",
  sound: "bonko_sound",
  quietDuringCalls: "bonko_quiet_during_calls",
  quietDuringPresentations: "bonko_quiet_during_presentations",
  quietWhileMediaPlays: "bonko_quiet_while_media_plays",
  quietInDoNotDisturb: "bonko_quiet_in_dnd",
  workingHours: "bonko_working_hours",
  idleThreshold: "bonko_idle_threshold",
  repeat: "bonko_repeat",
  micEnabled: "bonko_mic_enabled",
  usbEnabled: "bonko_usb_enabled",
  micSensitivity: "bonko_mic_sensitivity",
  library: "bonko_library",
  interfaceSize: "bonko_interface_size",
  visualAlert: "bonko_visual_alert",
  volume: "bonko_volume",
  output: "bonko_output",
  outputName: "bonko_output_name",
  evenLoudness: "bonko_even_loudness",
} as const;

export const DEFAULT_IDLE_THRESHOLD = 180;
export const DEFAULT_MIC_SENSITIVITY = 0.5;
export const DEFAULT_INTERFACE_SIZE: InterfaceSize = 100;
export const DEFAULT_VOLUME = 100;

/** Where the sounds play: a device's id as the backend lists it, or "" for the system's default. */
export interface OutputChoice {
  id: string;
  /** The device's name when it was chosen, shown while it is not connected. */
  name: string;
}

export const SYSTEM_DEFAULT_OUTPUT: OutputChoice = { id: "", name: "" };

export interface StoredPreferences {
  slaps: number;
  /** Kept as stored: any text but "light" shows the dark look. */
  theme: string;
  /** Chosen here; the desktop may ask for the same look on its own. */
  isHigherContrast: boolean;
  activeSoundId: string;
  isQuietDuringCalls: boolean;
  isQuietDuringPresentations: boolean;
  /** Off unless chosen: watching instead of working is what some want roasted. */
  isQuietWhileMediaPlays: boolean;
  isQuietInDoNotDisturb: boolean;
  workingHours: WorkingHoursChoice;
  idleThreshold: number;
  isRepeatEnabled: boolean;
  isMicSlapEnabled: boolean;
  isUsbMoanerEnabled: boolean;
  micSensitivity: number;
  library: StoredLibrary;
  interfaceSize: InterfaceSize;
  /** The user's choice; null until one is made, and the desktop's wish holds. */
  visualAlertChoice: boolean | null;
  /** Bonko's own volume, 0 to 100 percent of the sound as it is. */
  volume: number;
  output: OutputChoice;
  /** Every sound brought to the default sound's loudness. */
  isEvenLoudness: boolean;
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
 * a value that is missing or mangled leaves the switch on, its start value;
 * for the presence switches also their safe side, rather than roasting
 * someone in the middle of a call.
 */
export function parseStoredSwitch(text: string | null): boolean {
  return text !== "false";
}

/**
 * A switch whose safe side is off (the detectors): only "true" turns it on, so
 * a damaged value never starts the microphone or the USB watcher unasked.
 */
export function parseStoredOptIn(text: string | null): boolean {
  return text === "true";
}

/** A choice the page writes only once the user makes it: "true", "false", or none yet. */
export function parseStoredChoice(text: string | null): boolean | null {
  if (text === "true") return true;
  if (text === "false") return false;
  return null;
}

/** How a switch is written, so that `parseStoredSwitch` and `parseStoredOptIn` read it back. */
export const storedSwitchText = (isOn: boolean): string => (isOn ? "true" : "false");

/**
 * The threshold as `String` wrote it: an optional minus and digits, nothing
 * around them. The custom field allows 0 and negative thresholds, so those
 * read back as they are; "12.7", " 30" or "1e3" were never written by the page.
 */
export function parseIdleThreshold(text: string | null): number {
  if (text === null || !/^-?\d{1,16}$/.test(text)) return DEFAULT_IDLE_THRESHOLD;
  const seconds = Number(text);
  if (!Number.isSafeInteger(seconds)) return DEFAULT_IDLE_THRESHOLD;
  // "-0" would otherwise come back as a negative zero.
  return seconds === 0 ? 0 : seconds;
}

const SENSITIVITY_MIN = 0.01;
const SENSITIVITY_MAX = 0.99;

/**
 * The slider's value, 0.01 to 0.99 in steps of 0.01. A stored value is put on
 * the nearest step, so the slider and the pushed value agree; one outside
 * the slider's range afterwards is not the user's and reads as the default.
 */
export function parseMicSensitivity(text: string | null): number {
  if (text === null || !/^\d{1,3}(\.\d{1,20})?$/.test(text)) return DEFAULT_MIC_SENSITIVITY;
  const sensitivity = Math.round(Number(text) * 100) / 100;
  return sensitivity >= SENSITIVITY_MIN && sensitivity <= SENSITIVITY_MAX ? sensitivity : DEFAULT_MIC_SENSITIVITY;
}

/**
 * The size's digits as `String` wrote them; anything else, a size no longer
 * offered included, is the designed size. (The backend reads the same text to
 * size the window before the page runs.)
 */
export function parseInterfaceSize(text: string | null): InterfaceSize {
  return INTERFACE_SIZES.find((size) => String(size) === text) ?? DEFAULT_INTERFACE_SIZE;
}

/**
 * The slider's whole percent as `String` wrote it; anything else (a fraction,
 * blanks, beyond 100) was never the page's and plays at full volume, as before
 * there was a slider.
 */
export function parseVolume(text: string | null): number {
  if (text === null || !/^\d{1,3}$/.test(text)) return DEFAULT_VOLUME;
  const volume = Number(text);
  return volume <= 100 ? volume : DEFAULT_VOLUME;
}

const OUTPUT_ID_MAX_LENGTH = 512;
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
const isControl = (unit: number) => unit < 0x20 || unit === 0x7f;

/** No sound library names a device with control characters or half a surrogate pair. */
function isDeviceText(text: string | null): text is string {
  if (text === null || text === "" || text.length > OUTPUT_ID_MAX_LENGTH || LONE_SURROGATE.test(text)) return false;
  for (let i = 0; i < text.length; i += 1) if (isControl(text.charCodeAt(i))) return false;
  return true;
}

/**
 * A device's id is the sound library's, so any plain text is kept: one that is
 * not connected now may be again. No id, or one no library would give, is the
 * system's default; a name that is missing or mangled shows the id.
 */
export function parseOutputChoice(idText: string | null, nameText: string | null): OutputChoice {
  if (!isDeviceText(idText)) return SYSTEM_DEFAULT_OUTPUT;
  return { id: idText, name: isDeviceText(nameText) ? nameText : idText };
}

const orDefault = (text: string | null, fallback: string): string => (text === null || text === "" ? fallback : text);

export function readStoredPreferences(storage: Pick<Storage, "getItem">): StoredPreferences {
  return {
    slaps: parseSlapCount(storage.getItem(STORAGE_KEYS.slaps)),
    theme: orDefault(storage.getItem(STORAGE_KEYS.theme), "dark"),
    isHigherContrast: parseStoredOptIn(storage.getItem(STORAGE_KEYS.higherContrast)),
    activeSoundId: orDefault(storage.getItem(STORAGE_KEYS.sound), "default"),
    isQuietDuringCalls: parseStoredSwitch(storage.getItem(STORAGE_KEYS.quietDuringCalls)),
    isQuietDuringPresentations: parseStoredSwitch(storage.getItem(STORAGE_KEYS.quietDuringPresentations)),
    isQuietWhileMediaPlays: parseStoredOptIn(storage.getItem(STORAGE_KEYS.quietWhileMediaPlays)),
    isQuietInDoNotDisturb: parseStoredSwitch(storage.getItem(STORAGE_KEYS.quietInDoNotDisturb)),
    workingHours: parseStoredWorkingHours(storage.getItem(STORAGE_KEYS.workingHours)),
    idleThreshold: parseIdleThreshold(storage.getItem(STORAGE_KEYS.idleThreshold)),
    isRepeatEnabled: parseStoredSwitch(storage.getItem(STORAGE_KEYS.repeat)),
    isMicSlapEnabled: parseStoredOptIn(storage.getItem(STORAGE_KEYS.micEnabled)),
    isUsbMoanerEnabled: parseStoredOptIn(storage.getItem(STORAGE_KEYS.usbEnabled)),
    micSensitivity: parseMicSensitivity(storage.getItem(STORAGE_KEYS.micSensitivity)),
    library: parseStoredLibrary(storage.getItem(STORAGE_KEYS.library)),
    interfaceSize: parseInterfaceSize(storage.getItem(STORAGE_KEYS.interfaceSize)),
    visualAlertChoice: parseStoredChoice(storage.getItem(STORAGE_KEYS.visualAlert)),
    volume: parseVolume(storage.getItem(STORAGE_KEYS.volume)),
    output: parseOutputChoice(storage.getItem(STORAGE_KEYS.output), storage.getItem(STORAGE_KEYS.outputName)),
    isEvenLoudness: parseStoredSwitch(storage.getItem(STORAGE_KEYS.evenLoudness)),
  };
}

/** A stored theme other than "light" is shown dark; toggling from it gives light. */
export function toggledTheme(theme: string): Theme {
  return theme === "light" ? "dark" : "light";
}
