// What happened on each local calendar day: nags, slaps and focus seconds.
// Days are named by the local calendar ("2026-03-01"), never by an instant, so
// that a change of time zone or a clock set back moves which day is today but
// never splits or renames a day already kept.

export interface DayCounts {
  readonly nags: number;
  readonly slaps: number;
  /** Polls that found the user there, one a second. */
  readonly focus: number;
}

export type DayHistory = Map<string, DayCounts>;

/** One day as the chart shows it. */
export interface DayStat extends DayCounts {
  readonly day: string;
}

export type DayEvent = "nag" | "slap" | "activePoll";

/** How far back a day is kept: about a year, today included. */
export const KEPT_DAYS = 366;

/**
 * The most days ever stored. Only a clock set back (days kept "ahead" of today)
 * or a hand-edited text can go past `KEPT_DAYS`; the days nearest today stay.
 */
export const MAX_STORED_DAYS = 2 * KEPT_DAYS;

const MS_PER_DAY = 86_400_000;
const DAY_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;

const pad = (value: number, width: number) => String(value).padStart(width, "0");

/** The local calendar day of `date`, from its local fields. */
export function dayKeyOf(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

/**
 * Days since 1970-01-01 of a day key, or null for a text that names no real
 * day. Worked out in UTC, where every day is 24 hours long, so that daylight
 * saving never makes two days one apart by the clock.
 */
export function dayNumber(key: string): number | null {
  const match = DAY_KEY.exec(key);
  if (!match) return null;
  const [year, month, day] = [match[1], match[2], match[3]].map(Number) as [number, number, number];
  const time = Date.UTC(year, month - 1, day);
  const date = new Date(time);
  // Date.UTC rolls 02-30 over into March, and takes years below 100 as 19xx.
  if (date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) return null;
  return time / MS_PER_DAY;
}

export function dayKeyOfNumber(days: number): string {
  const date = new Date(days * MS_PER_DAY);
  return `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1, 2)}-${pad(date.getUTCDate(), 2)}`;
}

const NO_COUNTS: DayCounts = { nags: 0, slaps: 0, focus: 0 };

/** Adds one event to the day `key`. */
export function recordDayEvent(history: DayHistory, key: string, event: DayEvent): void {
  const counts = history.get(key) ?? NO_COUNTS;
  history.set(key, {
    nags: counts.nags + (event === "nag" ? 1 : 0),
    slaps: counts.slaps + (event === "slap" ? 1 : 0),
    focus: counts.focus + (event === "activePoll" ? 1 : 0),
  });
}

/**
 * Drops the days more than a year before today. Days after today are kept (a
 * clock set back, or one that was ahead, would otherwise throw away real
 * history) and only go when the whole history is too long, farthest from
 * today first.
 */
export function pruneHistory(history: DayHistory, todayKey: string): void {
  const today = dayNumber(todayKey);
  if (today === null) return;
  const distance = new Map<string, number>();
  for (const key of history.keys()) {
    const day = dayNumber(key);
    if (day === null || day <= today - KEPT_DAYS) history.delete(key);
    else distance.set(key, Math.abs(day - today));
  }
  if (history.size <= MAX_STORED_DAYS) return;
  const farthestFirst = [...distance.entries()].sort(([, a], [, b]) => b - a);
  for (const [key] of farthestFirst.slice(0, history.size - MAX_STORED_DAYS)) history.delete(key);
}

const isCount = (value: unknown): value is number => Number.isSafeInteger(value) && (value as number) >= 0;

/**
 * Reads the stored text: `{"2026-03-01":[nags,slaps,focus],...}`. Nothing
 * stored is an empty history. A text that is not that shape reads as empty,
 * and a day that is not a real day with three whole counts is left out; either
 * way the text counts as damaged, so the caller can keep it aside before the
 * next write replaces it.
 */
export function parseHistory(text: string | null): { history: DayHistory; isDamaged: boolean } {
  const history: DayHistory = new Map();
  if (text === null) return { history, isDamaged: false };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { history, isDamaged: true };
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return { history, isDamaged: true };
  let isDamaged = false;
  for (const [key, value] of Object.entries(parsed)) {
    if (dayNumber(key) === null || !Array.isArray(value) || value.length !== 3 || !value.every(isCount)) {
      isDamaged = true;
      continue;
    }
    const [nags, slaps, focus] = value as [number, number, number];
    history.set(key, { nags, slaps, focus });
  }
  return { history, isDamaged };
}

/** The stored text, days in calendar order. */
export function serializeHistory(history: DayHistory): string {
  const days = [...history.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  return JSON.stringify(Object.fromEntries(days.map(([key, { nags, slaps, focus }]) => [key, [nags, slaps, focus]])));
}

/**
 * Days in a row, ending today, each with at least one poll that found the user
 * there. Until today's first such poll the run ending yesterday counts: a
 * streak is not broken before the day is over, and would otherwise read 0 every
 * morning until the user comes back. A day without the program running has no
 * focus and breaks the run. Only today and the days before it are looked at, so
 * days kept ahead of a clock set back neither lengthen the streak nor make it
 * jump; it is never negative.
 */
export function streakOf(history: DayHistory, todayKey: string): number {
  const today = dayNumber(todayKey);
  if (today === null) return 0;
  const wasThere = (day: number) => (history.get(dayKeyOfNumber(day))?.focus ?? 0) > 0;
  let day = wasThere(today) ? today : today - 1;
  let streak = 0;
  while (streak < history.size && wasThere(day)) {
    streak += 1;
    day -= 1;
  }
  return streak;
}

/** The `count` days ending today, oldest first; days without an entry count zero. */
export function recentDays(history: DayHistory, todayKey: string, count: number): DayStat[] {
  const today = dayNumber(todayKey) ?? 0;
  return Array.from({ length: count }, (_, index) => {
    const day = dayKeyOfNumber(today - (count - 1 - index));
    return { day, ...(history.get(day) ?? NO_COUNTS) };
  });
}

export function historyNags(history: DayHistory): number {
  let sum = 0;
  for (const { nags } of history.values()) sum += nags;
  return sum;
}

/**
 * The all-time nag count, stored as decimal digits. A damaged text counts from
 * nothing; the history's own nags are a floor, so a lost or damaged total
 * comes back as close as the last year allows.
 */
export function parseNagsTotal(text: string | null, history: DayHistory): number {
  const stored = text !== null && /^\d+$/.test(text) ? Number(text) : 0;
  return Math.max(Number.isSafeInteger(stored) ? stored : 0, historyNags(history));
}
