import { useEffect } from "react";
import type { PageBackend } from "../backend/client";
import type { AlertSettings, DetectorSettings, PresenceSettings } from "../settings/settingsGroups";
import { type SoundEntry, toSoundInfo } from "../sounds/soundCatalogue";

export interface FeatureInputs {
  detectors: Pick<DetectorSettings, "isMicSlapEnabled" | "micSensitivity" | "isUsbMoanerEnabled">;
  presence: Pick<PresenceSettings, "isQuietDuringCalls" | "isQuietDuringPresentations" | "isQuietWhileMediaPlays">;
  alerts: Pick<AlertSettings, "isVisualAlertEnabled">;
  /** The one sound the detectors play. */
  activeSound: SoundEntry;
}

/**
 * The backend keeps the detector settings in memory only, so the page sends
 * them at start and again on every change, each change on its own: a slider
 * dragged over ten steps sends ten requests, none waiting for another. The
 * detectors play from the list sent, which holds just the active sound, so a
 * library change that leaves the active sound alone sends nothing. The
 * presence switches ride along: the idle time the page polls depends on them;
 * so does the visual alert, which the backend shows for nags and detectors alike.
 */
export function useFeaturePush(invoke: PageBackend["invoke"], inputs: FeatureInputs): void {
  const { detectors, presence, alerts, activeSound } = inputs;
  const { isVisualAlertEnabled } = alerts;
  const { isMicSlapEnabled, micSensitivity, isUsbMoanerEnabled } = detectors;
  const { isQuietDuringCalls, isQuietDuringPresentations, isQuietWhileMediaPlays } = presence;
  useEffect(() => {
    invoke("set_feature_config", {
      micEnabled: isMicSlapEnabled,
      micSensitivity,
      usbEnabled: isUsbMoanerEnabled,
      sounds: [toSoundInfo(activeSound)],
      quietDuringCalls: isQuietDuringCalls,
      quietDuringPresentations: isQuietDuringPresentations,
      quietWhileMediaPlays: isQuietWhileMediaPlays,
      visualAlert: isVisualAlertEnabled,
    }).catch((err: unknown) => {
      console.error(err);
    });
  }, [
    invoke,
    isMicSlapEnabled,
    micSensitivity,
    isUsbMoanerEnabled,
    activeSound,
    isQuietDuringCalls,
    isQuietDuringPresentations,
    isQuietWhileMediaPlays,
    isVisualAlertEnabled,
  ]);
}
