import { useCallback, useEffect, useRef, useState } from "react";
import type { PauseRequest } from "../backend/contract";
import {
  type ClockReading,
  OPEN_PAUSE,
  PAUSE_END_KEY,
  type PauseState,
  WATCHING,
  followClock,
  isPauseOver,
  requestedPause,
  storedPause,
  storedPauseText,
} from "./pauseState";

/** The longest a timed pause goes without looking at the clock again. */
export const PAUSE_RECHECK_MS = 60_000;

export interface PauseInputs {
  storage: Pick<Storage, "getItem" | "setItem" | "removeItem">;
  /** Wall-clock time in milliseconds since the epoch. */
  clock?: () => number;
  /** Milliseconds that only ever count on, whatever is done to the wall clock. */
  monotonic?: () => number;
  /** The clock is looked at again each time this changes, so a page shown after a sleep is right at once. */
  isPageVisible: boolean;
}

export interface Pause {
  pause: PauseState;
  isPaused: boolean;
  /** When a timed pause ends; null while watching or paused without an end. */
  pausedUntil: number | null;
  /** The dashboard's "Pause Session" / "Resume Guard": any pause ends, or one without an end begins. */
  togglePause: () => void;
  /** A timed pause from now, or the end of any pause. */
  applyRequest: (request: PauseRequest) => void;
}

// One function for every render: the pause's callbacks, and with them the
// command line's subscription, stay as they are while the shell re-renders.
const performanceNow = () => performance.now();

/**
 * The pause, owned by the shell. A timed pause's end is a wall-clock moment
 * kept in storage, so it outlives a restart; it is over once the clock says so.
 * The clock is read again at least once a minute and whenever the page is shown,
 * rather than trusted to one long timer, because timers do not run through a
 * sleep and know nothing of the clock being changed. Each look also reads the
 * monotonic clock, so a wall clock set back since the last look moves the end
 * back with it (`followClock`). While watching or paused without an end no
 * timer runs at all.
 */
export function usePause({
  storage,
  clock = Date.now,
  monotonic = performanceNow,
  isPageVisible,
}: PauseInputs): Pause {
  const [pause, setPause] = useState<PauseState>(() => {
    try {
      return storedPause(storage.getItem(PAUSE_END_KEY), clock());
    } catch (err) {
      console.error(`Failed to read ${PAUSE_END_KEY}:`, err);
      return WATCHING;
    }
  });
  const pausedUntil = pause.kind === "timed" ? pause.until : null;

  // Also clears an end that was over or damaged at start, and keeps an end the
  // clock moved.
  const storedText = storedPauseText(pause);
  useEffect(() => {
    try {
      if (storedText === null) storage.removeItem(PAUSE_END_KEY);
      else storage.setItem(PAUSE_END_KEY, storedText);
    } catch (err) {
      // A full or disabled storage loses the end for the next start only.
      console.error(`Failed to store ${PAUSE_END_KEY}:`, err);
    }
  }, [storage, storedText]);

  // Both clocks as the timed pause was last looked at, or begun; a pause kept
  // from before the start is first looked at as the page starts.
  const lastLook = useRef<ClockReading | null>(null);
  useEffect(() => {
    if (pause.kind !== "timed") return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const check = () => {
      const now = { wall: clock(), monotonic: monotonic() };
      const followed = followClock(pause, lastLook.current ?? now, now);
      lastLook.current = now;
      // Only the pause this check was made for changes: a newer one stays.
      if (followed !== pause) {
        setPause((current) => (current === pause ? followed : current));
        return;
      }
      if (isPauseOver(pause.until, now.wall)) {
        setPause((current) => (current === pause ? WATCHING : current));
        return;
      }
      timer = setTimeout(check, Math.min(pause.until - now.wall, PAUSE_RECHECK_MS));
    };
    timer = setTimeout(check, 0);
    return () => {
      clearTimeout(timer);
    };
  }, [pause, isPageVisible, clock, monotonic]);

  const togglePause = useCallback(() => {
    setPause((current) => (current.kind === "watching" ? OPEN_PAUSE : WATCHING));
  }, []);
  const applyRequest = useCallback(
    (request: PauseRequest) => {
      lastLook.current = { wall: clock(), monotonic: monotonic() };
      setPause(requestedPause(request, lastLook.current.wall));
    },
    [clock, monotonic],
  );

  return { pause, isPaused: pause.kind !== "watching", pausedUntil, togglePause, applyRequest };
}
