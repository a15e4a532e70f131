import { useState } from "react";
import { type StoredPreferences, toggledTheme } from "../preferences/storedPreferences";
import type {
  AlertSettings,
  Appearance,
  DetectorSettings,
  HoursSettings,
  IdleSettings,
  PlaybackSettings,
  PresenceSettings,
  SoundOutputSettings,
} from "../settings/settingsGroups";
import type { SoundEntry } from "../sounds/soundCatalogue";
import type { SoundLibraryState } from "../sounds/SoundLibrary";

export interface SettingsState {
  idle: IdleSettings;
  presence: PresenceSettings;
  hours: HoursSettings;
  detectors: DetectorSettings;
  alerts: AlertSettings;
  soundOutput: SoundOutputSettings;
  playback: PlaybackSettings;
  library: SoundLibraryState;
  appearance: Appearance;
  /** The visual alert as the user chose it, null before any choice: what is stored. */
  visualAlertChoice: boolean | null;
}

/**
 * Everything the settings view changes, grouped as the view shows it, each
 * starting from what was stored, so the first feature push already carries
 * the stored detector settings. The visual alert follows `desktopVisualAlert`
 * (what the desktop asks for) until the user turns it on or off.
 */
export function useSettingsState(stored: StoredPreferences, desktopVisualAlert: boolean): SettingsState {
  const [idleThreshold, setIdleThreshold] = useState(stored.idleThreshold);
  const [isRepeatEnabled, setIsRepeatEnabled] = useState(stored.isRepeatEnabled);
  const [isQuietDuringCalls, setIsQuietDuringCalls] = useState(stored.isQuietDuringCalls);
  const [isQuietDuringPresentations, setIsQuietDuringPresentations] = useState(stored.isQuietDuringPresentations);
  const [isQuietWhileMediaPlays, setIsQuietWhileMediaPlays] = useState(stored.isQuietWhileMediaPlays);
  const [isQuietInDoNotDisturb, setIsQuietInDoNotDisturb] = useState(stored.isQuietInDoNotDisturb);
  const [workingHours, setWorkingHours] = useState(stored.workingHours);
  const [isMicSlapEnabled, setIsMicSlapEnabled] = useState(stored.isMicSlapEnabled);
  const [micSensitivity, setMicSensitivity] = useState(stored.micSensitivity);
  const [isUsbMoanerEnabled, setIsUsbMoanerEnabled] = useState(stored.isUsbMoanerEnabled);
  const [activeSoundId, setActiveSoundId] = useState(stored.activeSoundId);
  const [sounds, setSounds] = useState<readonly SoundEntry[]>(stored.library.sounds);
  const [theme, setTheme] = useState(stored.theme);
  const [interfaceSize, setInterfaceSize] = useState(stored.interfaceSize);
  const [visualAlertChoice, setVisualAlertChoice] = useState(stored.visualAlertChoice);
  const [isHigherContrast, setIsHigherContrast] = useState(stored.isHigherContrast);
  const [volume, setVolume] = useState(stored.volume);
  const [output, setOutput] = useState(stored.output);
  const [isEvenLoudness, setIsEvenLoudness] = useState(stored.isEvenLoudness);

  return {
    idle: { idleThreshold, setIdleThreshold, isRepeatEnabled, setIsRepeatEnabled },
    presence: {
      isQuietDuringCalls,
      setIsQuietDuringCalls,
      isQuietDuringPresentations,
      setIsQuietDuringPresentations,
      isQuietWhileMediaPlays,
      setIsQuietWhileMediaPlays,
      isQuietInDoNotDisturb,
      setIsQuietInDoNotDisturb,
    },
    hours: { workingHours, setWorkingHours },
    detectors: {
      isMicSlapEnabled,
      setIsMicSlapEnabled,
      micSensitivity,
      setMicSensitivity,
      isUsbMoanerEnabled,
      setIsUsbMoanerEnabled,
    },
    alerts: {
      isVisualAlertEnabled: visualAlertChoice ?? desktopVisualAlert,
      setIsVisualAlertEnabled: setVisualAlertChoice,
    },
    visualAlertChoice,
    soundOutput: { volume, setVolume, output, setOutput },
    playback: { isEvenLoudness, setIsEvenLoudness },
    library: { activeSoundId, setActiveSoundId, sounds, setSounds },
    appearance: {
      theme,
      toggleTheme: () => {
        setTheme(toggledTheme);
      },
      interfaceSize,
      setInterfaceSize,
      isHigherContrast,
      setIsHigherContrast,
    },
  };
}
