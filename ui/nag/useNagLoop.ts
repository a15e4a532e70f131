import { useEffect, useRef, useState } from "react";
import type { Backend } from "../backend/client";
import { clearsPlayingFlag, isNagDue } from "./nagRules";
import { NOT_QUIET, type Quiet } from "./quiet";

export const POLL_INTERVAL_MS = 1000;

const sameQuiet = (a: Quiet, b: Quiet) => a.reason === b.reason && a.until === b.until;

export interface NagLoopInputs {
  backend: Pick<Backend, "invoke">;
  idleThreshold: number;
  isRepeatEnabled: boolean;
  isPaused: boolean;
  /** What a nag plays: the active sound's file. */
  soundFile: string;
  /** Whether anyone can see the page: the clock and the focus count are only shown then. */
  isPageVisible: boolean;
  /** Called for each nag as it is counted, with the idle seconds it was made at. */
  onNag?: (idleSeconds: number) => void;
  /** Called for each poll that finds the user there, as its focus second is counted. */
  onActivePoll?: () => void;
  /**
   * Called when the reason for keeping quiet changes, before a nag the same
   * poll makes; a pause hides the reason but is no change of it.
   */
  onQuietChange?: (before: Quiet, after: Quiet) => void;
}

export interface NagLoopState {
  idleSeconds: number;
  quiet: Quiet;
  nags: number;
  focusTime: number;
  isPlaying: boolean;
  lastNagIdle: number;
}

/**
 * Polls the idle time once a second and nags when it reaches the threshold.
 * Its state lives in the component that calls it (the shell).
 *
 * The interval is rebuilt whenever a value the decision depends on changes, so
 * each poll sees the values as they stood when its timer started, and the next
 * poll after a nag or a settings change comes a full second later. One poll
 * runs at a time: a timer that fires while the poll before is still waiting
 * for an answer skips its turn, since both would decide from the same values
 * and one threshold crossing would nag and count twice. So does a timer whose
 * values a poll has just changed, until React rebuilds it, and an answer that
 * comes after its timer was rebuilt decides nothing. A backend slower than a
 * second is then asked once per answer, and never more than once a second.
 *
 * The idle clock and the focus count change every second but are only ever
 * looked at: while the page is hidden (in the tray, most of the day) they are
 * held back and shown at once when the page is shown again, so a hidden page
 * does not re-render every second.
 *
 * While the backend holds the nags (the desktop's Do Not Disturb, outside the
 * working hours) the idle time counts on and is shown, but no nag is made and
 * the idle period's last nag is forgotten, as in a pause: when the hold ends, a
 * user idle past the threshold is nagged at once.
 */
export function useNagLoop({
  backend,
  idleThreshold,
  isRepeatEnabled,
  isPaused,
  soundFile,
  isPageVisible,
  onNag,
  onActivePoll,
  onQuietChange,
}: NagLoopInputs): NagLoopState {
  const [idleSeconds, setIdleSeconds] = useState(0);
  const [nags, setNags] = useState(0);
  const [focusTime, setFocusTime] = useState(0);
  const [isPlaying, setIsPlaying] = useState(false);
  const [lastNagIdle, setLastNagIdle] = useState(-1);
  const [quiet, setQuiet] = useState<Quiet>(NOT_QUIET);
  const { invoke } = backend;

  // Read by the timer's polls, so that showing or hiding the page does not
  // restart the timer.
  const isShown = useRef(isPageVisible);
  const heldBack = useRef<{ idle: number | null; focusGain: number }>({ idle: null, focusGain: 0 });
  useEffect(() => {
    isShown.current = isPageVisible;
    if (!isPageVisible) return;
    const { idle, focusGain } = heldBack.current;
    heldBack.current = { idle: null, focusGain: 0 };
    if (idle !== null) setIdleSeconds(idle);
    if (focusGain > 0) setFocusTime((count) => count + focusGain);
  }, [isPageVisible]);

  // Read by the polls, so that new callbacks never restart the timer.
  const counted = useRef({ onNag, onActivePoll, onQuietChange });
  useEffect(() => {
    counted.current = { onNag, onActivePoll, onQuietChange };
  }, [onNag, onActivePoll, onQuietChange]);
  // The reason as last heard from the backend, kept through a pause.
  const heardQuiet = useRef<Quiet>(NOT_QUIET);

  // Outlives the timer, which is rebuilt as soon as a poll changes what it decides from.
  const isPolling = useRef(false);

  useEffect(() => {
    // Set once this timer's values are out of date: a poll changed one (React
    // rebuilds the timer with it, but the old one may fire first), or the timer
    // was stopped (a pause, a new threshold). Its polls would decide from what
    // no longer holds.
    let isOutdated = false;
    const setPlaying = (playing: boolean) => {
      if (playing !== isPlaying) isOutdated = true;
      setIsPlaying(playing);
    };
    const setLastNag = (idle: number) => {
      if (idle !== lastNagIdle) isOutdated = true;
      setLastNagIdle(idle);
    };
    const showIdle = (seconds: number) => {
      if (isShown.current) setIdleSeconds(seconds);
      else heldBack.current.idle = seconds;
    };
    // Changes rarely, so it is set only when it does (also while hidden: the
    // live region says it).
    const showQuiet = (next: Quiet) => {
      setQuiet((shown) => (sameQuiet(shown, next) ? shown : next));
    };
    const hearQuiet = (next: Quiet) => {
      showQuiet(next);
      const before = heardQuiet.current;
      if (sameQuiet(before, next)) return;
      heardQuiet.current = next;
      counted.current.onQuietChange?.(before, next);
    };
    const countFocus = () => {
      if (isShown.current) setFocusTime((count) => count + 1);
      else heldBack.current.focusGain += 1;
    };

    async function poll(): Promise<void> {
      if (isPaused) {
        // A pause ends the idle period; the backend is not asked anything.
        showIdle(0);
        showQuiet(NOT_QUIET);
        setLastNag(-1);
        return;
      }
      try {
        const reading = await invoke("get_idle_time");
        if (isOutdated) return;
        const idle = reading.idleSeconds;
        showIdle(idle);
        hearQuiet({ reason: reading.quiet, until: reading.quietUntil });
        if (idle === 0) {
          // Only a nag made at the previous poll is cut short; a failed stop
          // leaves everything as it was, so the next active poll tries again.
          if (isPlaying) {
            await invoke("stop_sound");
            setPlaying(false);
          }
          countFocus();
          counted.current.onActivePoll?.();
          setLastNag(-1);
          return;
        }
        if (reading.nagsHeld) {
          if (isPlaying && clearsPlayingFlag(idle, idleThreshold)) setPlaying(false);
          setLastNag(-1);
          return;
        }
        if (isNagDue({ idle, threshold: idleThreshold, lastNagIdle, isRepeatEnabled, isPlaying })) {
          // A refused play counts nothing, so the nag stays due for the next poll.
          await invoke("play_sound", { name: soundFile, nag: true });
          setPlaying(true);
          setNags((count) => count + 1);
          counted.current.onNag?.(idle);
          setLastNag(idle);
          return;
        }
        if (isPlaying && clearsPlayingFlag(idle, idleThreshold)) setPlaying(false);
      } catch (err) {
        console.error("Failed to fetch idle time:", err);
      }
    }

    const timer = setInterval(() => {
      if (isOutdated || isPolling.current) return;
      isPolling.current = true;
      void poll().finally(() => {
        isPolling.current = false;
      });
    }, POLL_INTERVAL_MS);
    return () => {
      isOutdated = true;
      clearInterval(timer);
    };
  }, [invoke, idleThreshold, isRepeatEnabled, isPaused, soundFile, isPlaying, lastNagIdle]);

  return { idleSeconds, quiet, nags, focusTime, isPlaying, lastNagIdle };
}
