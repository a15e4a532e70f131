import { useEffect } from "react";
import { type SoundEntry, activeSound, toSoundInfo } from "../sounds/soundCatalogue";
import type { PageBackend } from "../backend";

export interface FeatureInputs {
  isMicSlapEnabled: boolean;
  micSensitivity: number;
  isUsbMoanerEnabled: boolean;
  sounds: readonly SoundEntry[];
  activeSoundId: string;
  isQuietDuringCalls: boolean;
  isQuietDuringPresentations: boolean;
}

/**
 * The backend keeps the detector settings in memory only, so the page sends
 * them at start and again on every change, each change on its own: a slider
 * dragged over ten steps sends ten requests, none waiting for another. The
 * detectors play from the list sent, which holds just the active sound. The
 * presence switches ride along: the idle time the page polls depends on them.
 */
export function useFeaturePush(invoke: PageBackend["invoke"], inputs: FeatureInputs): void {
  const { isMicSlapEnabled, micSensitivity, isUsbMoanerEnabled, sounds, activeSoundId } = inputs;
  const { isQuietDuringCalls, isQuietDuringPresentations } = inputs;
  useEffect(() => {
    invoke("set_feature_config", {
      micEnabled: isMicSlapEnabled,
      micSensitivity,
      usbEnabled: isUsbMoanerEnabled,
      sounds: [toSoundInfo(activeSound(sounds, activeSoundId))],
      quietDuringCalls: isQuietDuringCalls,
      quietDuringPresentations: isQuietDuringPresentations,
    }).catch((err: unknown) => {
      console.error(err);
    });
  }, [
    invoke,
    isMicSlapEnabled,
    micSensitivity,
    isUsbMoanerEnabled,
    sounds,
    activeSoundId,
    isQuietDuringCalls,
    isQuietDuringPresentations,
  ]);
}
