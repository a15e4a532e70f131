import { useEffect } from "react";
import { type SoundEntry, activeSound, toSoundInfo } from "../sounds/soundCatalogue";
import type { PageBackend } from "./pageBackend";

export interface FeatureInputs {
  isMicSlapEnabled: boolean;
  micSensitivity: number;
  isUsbMoanerEnabled: boolean;
  sounds: readonly SoundEntry[];
  activeSoundId: string;
}

/**
 * The backend keeps the detector settings in memory only, so the page sends
 * them at start and again on every change, each change on its own: a slider
 * dragged over ten steps sends ten requests, none waiting for another. The
 * detectors play from the list sent, which holds just the active sound.
 */
export function useFeaturePush(
  invoke: PageBackend["invoke"],
  { isMicSlapEnabled, micSensitivity, isUsbMoanerEnabled, sounds, activeSoundId }: FeatureInputs,
): void {
  useEffect(() => {
    invoke("set_feature_config", {
      micEnabled: isMicSlapEnabled,
      micSensitivity,
      usbEnabled: isUsbMoanerEnabled,
      sounds: [toSoundInfo(activeSound(sounds, activeSoundId))],
    }).catch((err: unknown) => {
      console.error(err);
    });
  }, [invoke, isMicSlapEnabled, micSensitivity, isUsbMoanerEnabled, sounds, activeSoundId]);
}
