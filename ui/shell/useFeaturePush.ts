import { useEffect } from "react";
import type { PageBackend } from "../backend/client";
import type { WorkingHoursConfig } from "../backend/contract";
import { workingHoursConfig } from "../preferences/workingHours";
import type {
  AlertSettings,
  DetectorSettings,
  HoursSettings,
  PlaybackSettings,
  PresenceSettings,
} from "../settings/settingsGroups";
import { type SoundEntry, toSoundInfo } from "../sounds/soundCatalogue";

export interface FeatureInputs {
  detectors: Pick<DetectorSettings, "isMicSlapEnabled" | "micSensitivity" | "isUsbMoanerEnabled">;
  presence: Pick<
    PresenceSettings,
    "isQuietDuringCalls" | "isQuietDuringPresentations" | "isQuietWhileMediaPlays" | "isQuietInDoNotDisturb"
  >;
  hours: Pick<HoursSettings, "workingHours">;
  alerts: Pick<AlertSettings, "isVisualAlertEnabled">;
  playback: Pick<PlaybackSettings, "isEvenLoudness">;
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
 * so does the visual alert, which the backend shows for nags and detectors alike,
 * even loudness, which the backend applies to every sound it plays, and the
 * working hours, outside which the backend holds the nags.
 */
export function useFeaturePush(invoke: PageBackend["invoke"], inputs: FeatureInputs): void {
  const { detectors, presence, hours, alerts, playback, activeSound } = inputs;
  const { isEvenLoudness } = playback;
  const { isVisualAlertEnabled } = alerts;
  const { isMicSlapEnabled, micSensitivity, isUsbMoanerEnabled } = detectors;
  const { isQuietDuringCalls, isQuietDuringPresentations, isQuietWhileMediaPlays, isQuietInDoNotDisturb } = presence;
  // Compared as text: a new object with the same hours sends nothing.
  const hoursConfig = JSON.stringify(workingHoursConfig(hours.workingHours));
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
      evenLoudness: isEvenLoudness,
      quietInDoNotDisturb: isQuietInDoNotDisturb,
      workingHours: JSON.parse(hoursConfig) as WorkingHoursConfig | null,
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
    isEvenLoudness,
    isQuietInDoNotDisturb,
    hoursConfig,
  ]);
}
