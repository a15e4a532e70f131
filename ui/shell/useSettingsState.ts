import { useState } from "react";
import { type StoredPreferences, toggledTheme } from "../preferences/storedPreferences";
import type { Appearance, DetectorSettings, IdleSettings, PresenceSettings } from "../settings/settingsGroups";
import { SOUND_CATALOGUE, type SoundEntry } from "../sounds/soundCatalogue";
import type { SoundLibraryState } from "../sounds/SoundLibrary";

export interface SettingsState {
  idle: IdleSettings;
  presence: PresenceSettings;
  detectors: DetectorSettings;
  library: SoundLibraryState;
  appearance: Appearance;
}

/**
 * Everything the settings view changes, grouped as the view shows it. What is
 * not in `stored` starts afresh at every launch: the detectors, for one, stay
 * off until the user turns them on in this run.
 */
export function useSettingsState(stored: StoredPreferences): SettingsState {
  const [idleThreshold, setIdleThreshold] = useState(180);
  const [isRepeatEnabled, setIsRepeatEnabled] = useState(true);
  const [isQuietDuringCalls, setIsQuietDuringCalls] = useState(stored.isQuietDuringCalls);
  const [isQuietDuringPresentations, setIsQuietDuringPresentations] = useState(stored.isQuietDuringPresentations);
  const [isMicSlapEnabled, setIsMicSlapEnabled] = useState(false);
  const [micSensitivity, setMicSensitivity] = useState(0.5);
  const [isUsbMoanerEnabled, setIsUsbMoanerEnabled] = useState(false);
  const [activeSoundId, setActiveSoundId] = useState(stored.activeSoundId);
  const [sounds, setSounds] = useState<readonly SoundEntry[]>(SOUND_CATALOGUE);
  const [theme, setTheme] = useState(stored.theme);

  return {
    idle: { idleThreshold, setIdleThreshold, isRepeatEnabled, setIsRepeatEnabled },
    presence: {
      isQuietDuringCalls,
      setIsQuietDuringCalls,
      isQuietDuringPresentations,
      setIsQuietDuringPresentations,
    },
    detectors: {
      isMicSlapEnabled,
      setIsMicSlapEnabled,
      micSensitivity,
      setMicSensitivity,
      isUsbMoanerEnabled,
      setIsUsbMoanerEnabled,
    },
    library: { activeSoundId, setActiveSoundId, sounds, setSounds },
    appearance: {
      theme,
      toggleTheme: () => {
        setTheme(toggledTheme);
      },
    },
  };
}
