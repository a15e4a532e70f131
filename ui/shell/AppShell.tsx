import { useCallback, useRef, useState } from "react";
import {
  libraryAnnouncement,
  nagAnnouncement,
  pauseAnnouncement,
  quietAnnouncement,
  type LibraryShown,
  type PauseShown,
} from "../announce/announcements";
import { LiveRegion } from "../announce/LiveRegion";
import { useAnnouncedChange, useAnnouncer } from "../announce/useAnnouncer";
import { DashboardView } from "../dashboard/DashboardView";
import type { Quiet } from "../nag/quiet";
import { useNagLoop } from "../nag/useNagLoop";
import { useEscapeKey } from "../navigation/useEscapeKey";
import { type View, useViewNavigation } from "../navigation/useViewNavigation";
import { SETTINGS_OPENER, historyOpener } from "../navigation/viewOpeners";
import { usePause } from "../pause/usePause";
import { usePauseRequests } from "../pause/usePauseRequests";
import { useStatusReport } from "../pause/useStatusReport";
import { STORAGE_KEYS, readStoredPreferences, storedSwitchText } from "../preferences/storedPreferences";
import { storedWorkingHoursText } from "../preferences/workingHours";
import { SettingsView } from "../settings/SettingsView";
import { activeSound } from "../sounds/soundCatalogue";
import type { ChartSeries } from "../stats/chartBars";
import { HistoryView } from "../stats/HistoryView";
import { useStatistics } from "../stats/useStatistics";
import type { PageBackend } from "../backend/client";
import type { PauseRequest } from "../backend/contract";
import type { PageStorage } from "../storage/durableStorage";
import { SplashScreen } from "./SplashScreen";
import { useDesktopPreferences } from "./useDesktopPreferences";
import { useFeaturePush } from "./useFeaturePush";
import { useInterfaceSize } from "./useInterfaceSize";
import { useSlapSubscription } from "./useSlapSubscription";
import { useSoundOutputPush } from "./useSoundOutputPush";
import { useSplash } from "./useSplash";
import { usePageVisibility } from "./usePageVisibility";
import { useSettingsState } from "./useSettingsState";
import { useStoredSettings } from "./useStoredSettings";
import { useStoredText } from "./useStoredText";
import { useContrastAttribute } from "./useContrastAttribute";
import { useSystemContrast } from "./useSystemContrast";
import { useThemeAttribute } from "./useThemeAttribute";

export type { View };

export interface AppShellProps {
  backend: PageBackend;
  storage?: PageStorage;
  /** Wall-clock time in milliseconds since the epoch: when a timed pause ends. */
  clock?: () => number;
}

/**
 * The page's root and the one owner of its state: the views get values and
 * setters, never state of their own beyond what they alone show.
 */
export function AppShell({ backend, storage = localStorage, clock = Date.now }: AppShellProps) {
  const { invoke, listen } = backend;
  const [stored] = useState(() => readStoredPreferences(storage));

  const [slaps, setSlaps] = useState(stored.slaps);
  const [historySeries, setHistorySeries] = useState<ChartSeries>("nags");
  const statistics = useStatistics({ storage });
  const { recordSlap } = statistics;
  const desktop = useDesktopPreferences(invoke);
  const settings = useSettingsState(stored, desktop.visualAlert);
  const { idle, presence, detectors, alerts, soundOutput, playback, library, appearance, visualAlertChoice } = settings;
  // Nags, previews and the detectors all play this one.
  const sound = activeSound(library.sounds, library.activeSoundId);

  // Start-up runs in the order the effects are declared: theme, size and storage,
  // the slap and pause subscriptions, the nag loop's timer, the first status
  // report and feature push.
  useThemeAttribute(appearance.theme);
  useStoredText(storage, STORAGE_KEYS.theme, appearance.theme);
  useInterfaceSize(invoke, appearance.interfaceSize);
  useStoredText(storage, STORAGE_KEYS.interfaceSize, String(appearance.interfaceSize));
  const isContrastAskedBySystem = useSystemContrast();
  useContrastAttribute(appearance.isHigherContrast || isContrastAskedBySystem);
  useStoredText(storage, STORAGE_KEYS.higherContrast, storedSwitchText(appearance.isHigherContrast));
  useStoredText(storage, STORAGE_KEYS.slaps, String(slaps));
  // The id as chosen, even one whose sound is gone: the fallback is not a choice.
  useStoredText(storage, STORAGE_KEYS.sound, library.activeSoundId);
  useStoredText(storage, STORAGE_KEYS.quietDuringCalls, storedSwitchText(presence.isQuietDuringCalls));
  useStoredText(
    storage,
    STORAGE_KEYS.quietDuringPresentations,
    storedSwitchText(presence.isQuietDuringPresentations),
  );
  useStoredText(storage, STORAGE_KEYS.evenLoudness, storedSwitchText(playback.isEvenLoudness));
  useStoredText(storage, STORAGE_KEYS.quietWhileMediaPlays, storedSwitchText(presence.isQuietWhileMediaPlays));
  useStoredText(storage, STORAGE_KEYS.quietInDoNotDisturb, storedSwitchText(presence.isQuietInDoNotDisturb));
  useStoredText(storage, STORAGE_KEYS.workingHours, storedWorkingHoursText(settings.hours.workingHours));
  useStoredSettings(storage, {
    idle,
    detectors,
    sounds: library.sounds,
    soundOutput,
    storedLibrary: stored.library,
    visualAlertChoice,
  });

  const countSlap = useCallback(() => {
    setSlaps((count) => count + 1);
    recordSlap();
  }, [recordSlap]);
  const subscription = useSlapSubscription(listen, countSlap);

  const isPageVisible = usePageVisibility();
  const { isPaused, pausedUntil, togglePause, applyRequest } = usePause({ storage, clock, isPageVisible });
  const [requestsTaken, setRequestsTaken] = useState(0);
  const takeRequest = useCallback(
    (request: PauseRequest) => {
      applyRequest(request);
      setRequestsTaken((count) => count + 1);
    },
    [applyRequest],
  );
  usePauseRequests(listen, takeRequest);
  const { announcement, announce } = useAnnouncer();
  const { recordNag } = statistics;
  const countNag = useCallback(
    (idle: number) => {
      recordNag();
      announce(nagAnnouncement(idle));
    },
    [recordNag, announce],
  );
  const sayQuiet = useCallback(
    (before: Quiet, after: Quiet) => {
      const text = quietAnnouncement(before, after);
      if (text !== null) announce(text);
    },
    [announce],
  );
  const { idleSeconds, quiet, nags, focusTime } = useNagLoop({
    backend,
    idleThreshold: idle.idleThreshold,
    isRepeatEnabled: idle.isRepeatEnabled,
    isPaused,
    soundFile: sound.file,
    isPageVisible,
    onNag: countNag,
    onActivePoll: statistics.recordActivePoll,
    onQuietChange: sayQuiet,
  });

  useStatusReport(invoke, { isPaused, pausedUntil, nagsToday: statistics.nagsToday }, requestsTaken);
  useFeaturePush(invoke, { detectors, presence, hours: settings.hours, alerts, playback, activeSound: sound });
  useSoundOutputPush(invoke, soundOutput);

  const isReady = useSplash(subscription !== "pending", invoke);

  const pauseShown: PauseShown = { isPaused, pausedUntil };
  useAnnouncedChange(pauseShown, (before, after) => pauseAnnouncement(before, after, clock()), announce);
  const libraryShown: LibraryShown = { activeSoundId: library.activeSoundId, sounds: library.sounds };
  useAnnouncedChange(libraryShown, libraryAnnouncement, announce);

  const onPreview = () => {
    invoke("play_sound", { name: sound.file }).catch((err: unknown) => {
      console.error("Failed to play sound:", err);
    });
  };

  const stopSound = async () => {
    try {
      await invoke("stop_sound");
    } catch (err) {
      console.error(err);
    }
  };
  const stage = useRef<HTMLDivElement>(null);
  const { view, open, back } = useViewNavigation(stage);
  // Leaving settings silences whatever plays (a preview, most likely) first. A
  // failed stop leaves all the same: nothing the sound output does may keep the
  // user in a view.
  const leaveSettings = () =>
    stopSound().then(() => {
      back("tray");
    });
  const leaveHistory = () => {
    back("settings");
  };
  useEscapeKey(
    view === "settings"
      ? () => {
          void leaveSettings();
        }
      : view === "history"
        ? leaveHistory
        : null,
  );

  // The splash is a status of its own; the live region comes with the views,
  // before anything it could say.
  if (!isReady) return <SplashScreen />;

  return (
    <div className="app-shell" data-view={view}>
      <LiveRegion announcement={announcement} />
      <div className="app-shell__stage" ref={stage}>
        {view === "tray" ? (
          <DashboardView
            idleSeconds={idleSeconds}
            quiet={quiet}
            nags={nags}
            slaps={slaps}
            focusTime={focusTime}
            isPaused={isPaused}
            pausedUntil={pausedUntil}
            onOpenSettings={() => {
              open("settings", SETTINGS_OPENER);
            }}
            onPreview={onPreview}
            onPause={togglePause}
            onTimedPause={applyRequest}
          />
        ) : view === "settings" ? (
          <SettingsView
            backend={backend}
            {...settings}
            isContrastAskedBySystem={isContrastAskedBySystem}
            slaps={slaps}
            statistics={statistics}
            onOpenHistory={(series) => {
              statistics.refresh();
              setHistorySeries(series);
              void stopSound().then(() => {
                open("history", historyOpener(series));
              });
            }}
            onBack={leaveSettings}
            onPreview={onPreview}
          />
        ) : (
          <HistoryView
            days={statistics.recentDays}
            initialSeries={historySeries}
            onBack={leaveHistory}
          />
        )}
      </div>
    </div>
  );
}
