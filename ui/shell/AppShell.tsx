import { useCallback, useState } from "react";
import { DashboardView } from "../dashboard/DashboardView";
import { useNagLoop } from "../nag/useNagLoop";
import {
  STORAGE_KEYS,
  readStoredPreferences,
  storedSwitchText,
  toggledTheme,
} from "../preferences/storedPreferences";
import { SettingsView } from "../settings/SettingsView";
import { SOUND_CATALOGUE, type SoundEntry, activeSound } from "../sounds/soundCatalogue";
import type { PageBackend } from "../backend";
import { SplashScreen } from "./SplashScreen";
import { useFeaturePush } from "./useFeaturePush";
import { useSlapSubscription } from "./useSlapSubscription";
import { useSplash } from "./useSplash";
import { usePageVisibility } from "./usePageVisibility";
import { useStoredText } from "./useStoredText";
import { useThemeAttribute } from "./useThemeAttribute";

export type View = "tray" | "settings";

export interface AppShellProps {
  backend: PageBackend;
  storage?: Storage;
}

/**
 * The page's root and the one owner of its state: the views get values and
 * setters, never state of their own beyond what they alone show.
 */
export function AppShell({ backend, storage = localStorage }: AppShellProps) {
  const { invoke, listen } = backend;
  const [stored] = useState(() => readStoredPreferences(storage));

  const [view, setView] = useState<View>("tray");
  const [idleThreshold, setIdleThreshold] = useState(180);
  const [isRepeatEnabled, setIsRepeatEnabled] = useState(true);
  const [isQuietDuringCalls, setIsQuietDuringCalls] = useState(stored.isQuietDuringCalls);
  const [isQuietDuringPresentations, setIsQuietDuringPresentations] = useState(stored.isQuietDuringPresentations);
  const [isPaused, setIsPaused] = useState(false);
  const [slaps, setSlaps] = useState(stored.slaps);
  const [isMicSlapEnabled, setIsMicSlapEnabled] = useState(false);
  const [micSensitivity, setMicSensitivity] = useState(0.5);
  const [isUsbMoanerEnabled, setIsUsbMoanerEnabled] = useState(false);
  const [theme, setTheme] = useState(stored.theme);
  const [activeSoundId, setActiveSoundId] = useState(stored.activeSoundId);
  const [sounds, setSounds] = useState<readonly SoundEntry[]>(SOUND_CATALOGUE);

  // Start-up runs in the order the effects are declared: theme and storage,
  // the slap subscription, the nag loop's timer, the first feature push.
  useThemeAttribute(theme);
  useStoredText(storage, STORAGE_KEYS.theme, theme);
  useStoredText(storage, STORAGE_KEYS.slaps, String(slaps));
  useStoredText(storage, STORAGE_KEYS.sound, activeSoundId);
  useStoredText(storage, STORAGE_KEYS.quietDuringCalls, storedSwitchText(isQuietDuringCalls));
  useStoredText(storage, STORAGE_KEYS.quietDuringPresentations, storedSwitchText(isQuietDuringPresentations));

  const countSlap = useCallback(() => {
    setSlaps((count) => count + 1);
  }, []);
  const subscription = useSlapSubscription(listen, countSlap);

  const isPageVisible = usePageVisibility();
  const { idleSeconds, nags, focusTime } = useNagLoop({
    backend,
    idleThreshold,
    isRepeatEnabled,
    isPaused,
    activeSoundId,
    sounds,
    isPageVisible,
  });

  useFeaturePush(invoke, {
    isMicSlapEnabled,
    micSensitivity,
    isUsbMoanerEnabled,
    sounds,
    activeSoundId,
    isQuietDuringCalls,
    isQuietDuringPresentations,
  });

  const isReady = useSplash(subscription !== "pending", invoke);

  const onPreview = () => {
    invoke("play_sound", { name: activeSound(sounds, activeSoundId).file }).catch((err: unknown) => {
      console.error("Failed to play sound:", err);
    });
  };

  // Leaving settings silences whatever plays (a preview, most likely) first;
  // if that request fails the view stays where it is.
  const leaveSettings = async () => {
    try {
      await invoke("stop_sound");
      setView("tray");
    } catch (err) {
      console.error(err);
    }
  };

  if (!isReady) return <SplashScreen />;

  return (
    <div className="app-shell">
      <div className="app-shell__stage">
        {view === "tray" ? (
          <DashboardView
            idleSeconds={idleSeconds}
            nags={nags}
            slaps={slaps}
            focusTime={focusTime}
            isPaused={isPaused}
            onOpenSettings={() => {
              setView("settings");
            }}
            onPreview={onPreview}
            onPause={() => {
              setIsPaused((paused) => !paused);
            }}
          />
        ) : (
          <SettingsView
            backend={backend}
            idleThreshold={idleThreshold}
            setIdleThreshold={setIdleThreshold}
            isRepeatEnabled={isRepeatEnabled}
            setIsRepeatEnabled={setIsRepeatEnabled}
            isQuietDuringCalls={isQuietDuringCalls}
            setIsQuietDuringCalls={setIsQuietDuringCalls}
            isQuietDuringPresentations={isQuietDuringPresentations}
            setIsQuietDuringPresentations={setIsQuietDuringPresentations}
            activeSoundId={activeSoundId}
            setActiveSoundId={setActiveSoundId}
            sounds={sounds}
            setSounds={setSounds}
            isMicSlapEnabled={isMicSlapEnabled}
            setIsMicSlapEnabled={setIsMicSlapEnabled}
            micSensitivity={micSensitivity}
            setMicSensitivity={setMicSensitivity}
            isUsbMoanerEnabled={isUsbMoanerEnabled}
            setIsUsbMoanerEnabled={setIsUsbMoanerEnabled}
            slaps={slaps}
            theme={theme}
            toggleTheme={() => {
              setTheme(toggledTheme);
            }}
            onBack={leaveSettings}
          />
        )}
      </div>
    </div>
  );
}
