import { useCallback, useEffect, useRef, useState } from "react";
import {
  type DayHistory,
  type DayStat,
  dayKeyOf,
  pruneHistory,
  recentDays,
  recordDayEvent,
  serializeHistory,
  streakOf,
} from "./dayHistory";
import { STATISTICS_KEYS, keepDamagedHistory, readStoredStatistics, writeText } from "./storedStatistics";

/** How many days the chart shows, today included. */
export const CHART_DAYS = 14;

/** Focus seconds gathered before the history is written: about a minute of the user being there. */
export const FOCUS_SECONDS_PER_WRITE = 60;

/** The longest wait between two looks at the calendar, so that a clock or time-zone change is seen within it. */
export const DAY_CHECK_MAX_MS = 3_600_000;

export interface StatisticsInputs {
  storage: Pick<Storage, "getItem" | "setItem">;
  /** The wall clock; must be stable. */
  now?: () => Date;
}

export interface StatisticsFigures {
  /** The local calendar day the figures were worked out for. */
  today: string;
  nagsTotal: number;
  streak: number;
  nagsToday: number;
  /** The last `CHART_DAYS` days, oldest first, today last. */
  recentDays: DayStat[];
}

export interface Statistics extends StatisticsFigures {
  recordNag: () => void;
  recordSlap: () => void;
  recordActivePoll: () => void;
  /** Works the figures out again, today's focus seconds included (they are not shown as they come). */
  refresh: () => void;
}

const currentTime = () => new Date();

function figuresOf(history: DayHistory, nagsTotal: number, today: string): StatisticsFigures {
  return {
    today,
    nagsTotal,
    streak: streakOf(history, today),
    nagsToday: history.get(today)?.nags ?? 0,
    recentDays: recentDays(history, today, CHART_DAYS),
  };
}

/** Milliseconds until just after the next local midnight, at most `DAY_CHECK_MAX_MS`. */
export function msUntilDayCheck(date: Date): number {
  const midnight = new Date(date.getFullYear(), date.getMonth(), date.getDate() + 1);
  return Math.min(Math.max(midnight.getTime() - date.getTime() + 1000, 1000), DAY_CHECK_MAX_MS);
}

/**
 * The all-time nag count, the streak and the per-day history, kept across
 * restarts.
 *
 * An active poll comes every second while the user is there, so it only adds
 * to the history in memory: the history is written after about a minute of
 * them, at once on a nag or a slap, and when the page is hidden or left; a
 * crash loses under a minute of focus. The figures are state, but change only
 * on a nag, a slap, the day's first active poll, a new calendar day or
 * `refresh`: a page at rest in the tray is not re-rendered for them.
 */
export function useStatistics({ storage, now = currentTime }: StatisticsInputs): Statistics {
  const [stored] = useState(() => readStoredStatistics(storage));
  const history = useRef(stored.history);
  const nagsTotal = useRef(stored.nagsTotal);
  const unsaved = useRef({ isDirty: false, focusSeconds: 0 });
  const [figures, setFigures] = useState(() => figuresOf(stored.history, stored.nagsTotal, dayKeyOf(now())));
  const shownDay = useRef(figures.today);

  // Before anything can write the history over it.
  useEffect(() => {
    if (stored.damagedText !== null) keepDamagedHistory(storage, stored.damagedText);
  }, [storage, stored]);

  const show = useCallback((today: string) => {
    shownDay.current = today;
    setFigures(figuresOf(history.current, nagsTotal.current, today));
  }, []);

  const save = useCallback(() => {
    if (!unsaved.current.isDirty) return;
    unsaved.current = { isDirty: false, focusSeconds: 0 };
    pruneHistory(history.current, dayKeyOf(now()));
    writeText(storage, STATISTICS_KEYS.history, serializeHistory(history.current));
  }, [storage, now]);

  const recordNag = useCallback(() => {
    const today = dayKeyOf(now());
    recordDayEvent(history.current, today, "nag");
    nagsTotal.current += 1;
    writeText(storage, STATISTICS_KEYS.nagsTotal, String(nagsTotal.current));
    unsaved.current.isDirty = true;
    save();
    show(today);
  }, [storage, now, save, show]);

  const recordSlap = useCallback(() => {
    const today = dayKeyOf(now());
    recordDayEvent(history.current, today, "slap");
    unsaved.current.isDirty = true;
    save();
    show(today);
  }, [now, save, show]);

  const recordActivePoll = useCallback(() => {
    const today = dayKeyOf(now());
    const wasThereToday = (history.current.get(today)?.focus ?? 0) > 0;
    recordDayEvent(history.current, today, "activePoll");
    unsaved.current.isDirty = true;
    unsaved.current.focusSeconds += 1;
    if (unsaved.current.focusSeconds >= FOCUS_SECONDS_PER_WRITE) save();
    // The day's first poll can lengthen the streak; later ones only add focus.
    if (!wasThereToday || today !== shownDay.current) show(today);
  }, [now, save, show]);

  const refresh = useCallback(() => {
    show(dayKeyOf(now()));
  }, [now, show]);

  useEffect(() => {
    // Hiding the window is the usual last sight of a page before a log-out or
    // a quit; leaving it is the last chance of all.
    document.addEventListener("visibilitychange", save);
    window.addEventListener("pagehide", save);
    return () => {
      document.removeEventListener("visibilitychange", save);
      window.removeEventListener("pagehide", save);
      save();
    };
  }, [save]);

  // Today's nags and the streak change at midnight with nothing recorded.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const arm = () => {
      timer = setTimeout(() => {
        const today = dayKeyOf(now());
        if (today !== shownDay.current) show(today);
        arm();
      }, msUntilDayCheck(now()));
    };
    arm();
    return () => {
      clearTimeout(timer);
    };
  }, [now, show]);

  return { ...figures, recordNag, recordSlap, recordActivePoll, refresh };
}
