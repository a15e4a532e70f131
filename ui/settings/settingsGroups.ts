// The settings view's values come in groups, one per part of the view, each a
// value next to the setter that changes it. The shell holds the state; the
// groups only say how it is handed over.

import type { InterfaceSize } from "../backend/contract";
import type { OutputChoice } from "../preferences/storedPreferences";
import type { WorkingHoursChoice } from "../preferences/workingHours";

/** When the first nag comes, and whether more follow in the same idle period. */
export interface IdleSettings {
  idleThreshold: number;
  setIdleThreshold: (seconds: number) => void;
  isRepeatEnabled: boolean;
  setIsRepeatEnabled: (enabled: boolean) => void;
}

/** What else, besides typing, counts as the user being there. */
export interface PresenceSettings {
  isQuietDuringCalls: boolean;
  setIsQuietDuringCalls: (on: boolean) => void;
  isQuietDuringPresentations: boolean;
  setIsQuietDuringPresentations: (on: boolean) => void;
  isQuietWhileMediaPlays: boolean;
  setIsQuietWhileMediaPlays: (on: boolean) => void;
  isQuietInDoNotDisturb: boolean;
  setIsQuietInDoNotDisturb: (on: boolean) => void;
}

/** When Bonko may nag at all. */
export interface HoursSettings {
  workingHours: WorkingHoursChoice;
  setWorkingHours: (choice: WorkingHoursChoice) => void;
}

/** The backend's two detectors, which play the active sound on their own. */
export interface DetectorSettings {
  isMicSlapEnabled: boolean;
  setIsMicSlapEnabled: (enabled: boolean) => void;
  micSensitivity: number;
  setMicSensitivity: (sensitivity: number) => void;
  isUsbMoanerEnabled: boolean;
  setIsUsbMoanerEnabled: (enabled: boolean) => void;
}

/** What a nag and a detector's sound show besides being heard. */
export interface AlertSettings {
  /** The user's choice, or until there is one what the desktop asks for. */
  isVisualAlertEnabled: boolean;
  setIsVisualAlertEnabled: (on: boolean) => void;
}

/** How loud every sound plays, and where. */
export interface SoundOutputSettings {
  /** 0 to 100 percent of the sound as it is. */
  volume: number;
  setVolume: (volume: number) => void;
  output: OutputChoice;
  setOutput: (output: OutputChoice) => void;
}

/** How the sounds are played. */
export interface PlaybackSettings {
  /** Every sound at the loudness of the default one, or each as its file has it. */
  isEvenLoudness: boolean;
  setIsEvenLoudness: (on: boolean) => void;
}

export interface Appearance {
  /** Kept as stored: any text but "light" shows the dark look. */
  theme: string;
  toggleTheme: () => void;
  interfaceSize: InterfaceSize;
  setInterfaceSize: (size: InterfaceSize) => void;
  /** The higher-contrast look as chosen in the view, whatever the desktop asks. */
  isHigherContrast: boolean;
  setIsHigherContrast: (on: boolean) => void;
}
