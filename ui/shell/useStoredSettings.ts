import { useEffect, useRef } from "react";
import { STORAGE_KEYS, storedSwitchText } from "../preferences/storedPreferences";
import { type StoredLibrary, keepDamagedLibrary, storedLibraryText } from "../preferences/storedLibrary";
import type { DetectorSettings, IdleSettings, SoundOutputSettings } from "../settings/settingsGroups";
import type { SoundEntry } from "../sounds/soundCatalogue";
import { useStoredText } from "./useStoredText";

export interface StoredSettingsInputs {
  idle: Pick<IdleSettings, "idleThreshold" | "isRepeatEnabled">;
  detectors: Pick<DetectorSettings, "isMicSlapEnabled" | "micSensitivity" | "isUsbMoanerEnabled">;
  sounds: readonly SoundEntry[];
  soundOutput: Pick<SoundOutputSettings, "volume" | "output">;
  /** The library as read at start. */
  storedLibrary: StoredLibrary;
  /** Written once the user has chosen: until then the desktop's wish is followed. */
  visualAlertChoice: boolean | null;
}

/** Writes the idle, detector, sound output and library settings as they change. */
export function useStoredSettings(storage: Pick<Storage, "getItem" | "setItem">, inputs: StoredSettingsInputs): void {
  const { idle, detectors, sounds, soundOutput, storedLibrary, visualAlertChoice } = inputs;
  useStoredText(storage, STORAGE_KEYS.idleThreshold, String(idle.idleThreshold));
  useStoredText(storage, STORAGE_KEYS.repeat, storedSwitchText(idle.isRepeatEnabled));
  useStoredText(storage, STORAGE_KEYS.micEnabled, storedSwitchText(detectors.isMicSlapEnabled));
  useStoredText(storage, STORAGE_KEYS.usbEnabled, storedSwitchText(detectors.isUsbMoanerEnabled));
  useStoredText(storage, STORAGE_KEYS.micSensitivity, String(detectors.micSensitivity));
  useStoredText(storage, STORAGE_KEYS.volume, String(soundOutput.volume));
  useStoredText(storage, STORAGE_KEYS.output, soundOutput.output.id);
  useStoredText(storage, STORAGE_KEYS.outputName, soundOutput.output.name);
  useStoredLibrary(storage, sounds, storedLibrary);
  useEffect(() => {
    if (visualAlertChoice === null) return;
    try {
      storage.setItem(STORAGE_KEYS.visualAlert, storedSwitchText(visualAlertChoice));
    } catch (err) {
      console.error(`Failed to store ${STORAGE_KEYS.visualAlert}:`, err);
    }
  }, [storage, visualAlertChoice]);
}

/**
 * The library is written only when it changes, not at start: what was read is
 * stored already, and a long library costs a serialisation per write. A text
 * read only in part is kept aside first; if it cannot be, the stored text is
 * left as it is for this run rather than lose what it holds.
 */
function useStoredLibrary(
  storage: Pick<Storage, "getItem" | "setItem">,
  sounds: readonly SoundEntry[],
  storedLibrary: StoredLibrary,
): void {
  const mayWrite = useRef(false);
  useEffect(() => {
    const { damagedText } = storedLibrary;
    mayWrite.current = damagedText === null || keepDamagedLibrary(storage, damagedText);
    if (!mayWrite.current) console.error(`${STORAGE_KEYS.library} is left as it is: it could not be kept aside`);
  }, [storage, storedLibrary]);

  useEffect(() => {
    if (sounds === storedLibrary.sounds || !mayWrite.current) return;
    try {
      storage.setItem(STORAGE_KEYS.library, storedLibraryText(sounds));
    } catch (err) {
      // A full or disabled storage loses the change for the next start only.
      console.error(`Failed to store ${STORAGE_KEYS.library}:`, err);
    }
  }, [storage, sounds, storedLibrary]);
}
