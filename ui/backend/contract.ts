// The bridge's wire: what the backend's command dispatch accepts, by operation
// name, and what it answers. The C++ side and the end-to-end tests read the same
// names and JSON, so a change here is a change to all three.
//
// The backend publishes one object, `bonko`, on a QWebChannel. Its method
// `call(operation, argsJson)` answers JSON text, `{"ok": value}` or
// `{"error": message}`; its signal `event(name, payloadJson)` carries the
// events the page has subscribed to through `plugin:event|listen` (`slap`,
// whose payload means nothing, and `pause_request`). Operations that wait on the user (the
// open-file dialog) or on a file system (`play_sound`, whose sound is looked up on disk)
// go through `request`, which has the same reply format but answers once the user or
// the disk is done, leaving the bridge free for other calls meanwhile.

/** The `bonko` object as QWebChannel presents it to the page. */
export interface BridgeObject {
  call: (operation: string, argsJson: string, reply: (replyJson: unknown) => void) => void;
  request: (operation: string, argsJson: string, reply: (replyJson: unknown) => void) => void;
  event: { connect: (listener: (name: string, payloadJson: string) => void) => void };
}

/** One sound as the backend wants it: it only ever plays `file`. */
export interface SoundInfo {
  id: string;
  name: string;
  file: string;
}

export interface FeatureConfig {
  micEnabled: boolean;
  micSensitivity: number;
  usbEnabled: boolean;
  sounds: SoundInfo[];
  /** Whether another app using the microphone counts as the user being there; true when left out. */
  quietDuringCalls?: boolean;
  /** Whether a full-screen window or a kept-awake screen counts as the user being there; true when left out. */
  quietDuringPresentations?: boolean;
  /** Whether a player heard playing counts as the user being there; false when left out. */
  quietWhileMediaPlays?: boolean;
  /** Whether each nag and detector sound also shows on the desktop; false when left out. */
  visualAlert?: boolean;
  /** Whether each sound is brought to the default sound's loudness; true when left out. */
  evenLoudness?: boolean;
  /** Whether the desktop's Do Not Disturb keeps Bonko quiet; true when left out. */
  quietInDoNotDisturb?: boolean;
  /** The hours in which Bonko may nag; null or left out: any time. */
  workingHours?: WorkingHoursConfig | null;
}

/**
 * Days (0 Sunday to 6 Saturday, as `Date.getDay`) and minutes of the local day.
 * A `toMinute` at or before `fromMinute` runs past midnight into the next day.
 */
export interface WorkingHoursConfig {
  days: number[];
  fromMinute: number;
  toMinute: number;
}

/** Why Bonko keeps quiet, as the backend says it; the same words as `bonko --status`. */
export type QuietWord = "call" | "presentation" | "locked" | "dnd" | "media" | "hours";

/** What `get_idle_time` answers. */
export interface IdleReading {
  /** Whole seconds since the user was last there: typing, or on a call or presenting where those count. */
  idleSeconds: number;
  /** Why Bonko keeps quiet now, or null. */
  quiet: QuietWord | null;
  /** With "hours": when they begin, "09:00". */
  quietUntil: string | null;
  /**
   * No nag now (Do Not Disturb, outside the working hours): the idle time counts
   * on, and the nag comes at once when this ends.
   */
  nagsHeld: boolean;
}

/** What the desktop asks of programs, which the page's defaults follow. */
export interface DesktopPreferences {
  /** The desktop shows sounds (GNOME's visual bell, Windows' SoundSentry). */
  visualAlert: boolean;
}

/** One output device as the sound library lists it: `id` stays the same across restarts, `name` is shown. */
export interface OutputDevice {
  id: string;
  name: string;
}

/** Pushed with the devices present whenever they change (a payload of `OutputDevice[]`). */
export const OUTPUTS_CHANGED_EVENT = "outputs_changed";

export type NoArgs = Record<string, never>;

/**
 * What the page tells the backend about itself whenever one of these changes,
 * so that `bonko --status` answers at once without a round trip to the page.
 */
export interface PageStatus {
  isPaused: boolean;
  /** When a timed pause ends, in milliseconds since the epoch; null while not paused or paused without an end. */
  pausedUntil: number | null;
  /** Nags made today (local calendar day). */
  nagsToday: number;
}

/**
 * The payload of the `pause_request` event: what `bonko --pause`/`--resume`
 * asks of the page. `seconds` is a whole number from 1 to `MAX_PAUSE_SECONDS`;
 * "tomorrow" means the next 06:00 local time, as the page's own button does.
 * The page answers by applying it and sending `report_status`.
 */
export type PauseRequest = { kind: "for"; seconds: number } | { kind: "tomorrow" } | { kind: "resume" };

export const PAUSE_REQUEST_EVENT = "pause_request";

/** The longest pause the command line accepts: a week. */
export const MAX_PAUSE_SECONDS = 7 * 24 * 3600;

/**
 * The backend's durable copy of every `bonko_` value, as `load_store` answers
 * it. Without a good copy on disk (`found` false: the first start, or every
 * generation damaged) the page's own storage is all there is, and the page
 * hands it over.
 */
export interface StoreLoad {
  found: boolean;
  values: Record<string, string>;
}

/** `bonko_`, then lower-case letters, digits and underscores; at most 64 characters. */
export const STORE_KEY = /^bonko_[a-z0-9_]{1,58}$/;
/** The longest text the store keeps under one key, in UTF-8 bytes. */
export const STORE_VALUE_MAX_BYTES = 1 << 20;

/**
 * How much larger than designed the window and everything in it are drawn, in
 * percent: the backend grows the window and zooms the page by the same factor.
 */
export const INTERFACE_SIZES = [100, 125, 150, 175, 200] as const;
export type InterfaceSize = (typeof INTERFACE_SIZES)[number];

export interface CommandArgs {
  /**
   * No name, or null, plays the default sound. `nag` marks the nag loop's plays:
   * the backend shows those on the desktop when the visual alert is on.
   */
  play_sound: { name?: string | null; nag?: boolean };
  stop_sound: NoArgs;
  show_main_window: NoArgs;
  set_interface_size: { percent: InterfaceSize };
  get_idle_time: NoArgs;
  desktop_preferences: NoArgs;
  set_feature_config: FeatureConfig;
  report_status: PageStatus;
  /**
   * Bonko's own volume, a whole percent from 0 to 100, and the output device's
   * id ("" for the system's default), for every sound from now on and the one playing.
   */
  set_sound_output: { volume: number; output: string };
  list_outputs: NoArgs;
  load_store: NoArgs;
  /** New texts, and null for a removed key; answered once they are on disk, or with why not. */
  store_values: { values: Record<string, string | null> };
}

/** The commands sent through `request`: their answer may come late. */
export const LATE_ANSWERING_COMMANDS: ReadonlySet<CommandName> = new Set<CommandName>(["play_sound"]);

export interface CommandResult {
  play_sound: null;
  stop_sound: null;
  show_main_window: null;
  set_interface_size: null;
  get_idle_time: IdleReading;
  desktop_preferences: DesktopPreferences;
  set_feature_config: null;
  report_status: null;
  set_sound_output: null;
  list_outputs: OutputDevice[];
  load_store: StoreLoad;
  store_values: null;
}

export type CommandName = keyof CommandArgs;

/** What `plugin:dialog|open` takes: one file, filtered by extension. */
export interface OpenDialogOptions {
  multiple: false;
  directory: false;
  filters: { name: string; extensions: string[] }[];
}

/**
 * The shell operations the backend grants the page, with their arguments. Their
 * answers are checked where they are read, since each has its own meaning.
 */
export interface ShellOperationArgs {
  /** Answers the listener's id, a number. */
  "plugin:event|listen": { event: string };
  "plugin:event|unlisten": { event: string; id: number };
  /** Sent through `request`; answers the chosen path, or null when cancelled. */
  "plugin:dialog|open": { options: OpenDialogOptions };
  /** Answers a boolean. */
  "plugin:autostart|is_enabled": NoArgs;
  "plugin:autostart|enable": NoArgs;
  "plugin:autostart|disable": NoArgs;
}

export type ShellOperation = keyof ShellOperationArgs;

/** The import dialog's one filter: the formats the library offers to import. */
export const AUDIO_FILE_FILTER = { name: "Audio", extensions: ["mp3", "wav", "m4a"] };
