// The pause's rules as plain values: what a pause is, when it is over, when
// "tomorrow" ends, what a clock set back does to it, and how it is kept across
// a restart.

import { MAX_PAUSE_SECONDS, type PauseRequest } from "../backend/contract";

/**
 * A pause until a wall-clock moment (milliseconds since the epoch), with the
 * moment it began as the wall clock now stands: `until - since` is the length
 * the user chose. Both move back together when the clock is set back.
 */
export interface TimedPause {
  kind: "timed";
  until: number;
  since: number;
}

/**
 * Watching, paused without an end (the dashboard's "Pause Session", forgotten
 * at a restart), or a timed pause (kept across a restart).
 */
export type PauseState = { kind: "watching" } | { kind: "open" } | TimedPause;

export const WATCHING: PauseState = { kind: "watching" };
export const OPEN_PAUSE: PauseState = { kind: "open" };

/** A pause with an end, as the dashboard and the command line ask for one. */
export type TimedPauseRequest = Exclude<PauseRequest, { kind: "resume" }>;

/**
 * Where a timed pause is kept: `{"until":…,"since":…}`, or from earlier
 * versions the end alone as decimal digits.
 */
export const PAUSE_END_KEY = "bonko_paused_until";

const MAX_PAUSE_MS = MAX_PAUSE_SECONDS * 1000;

/** The hour "tomorrow" ends at, local time. */
export const MORNING_HOUR = 6;

/**
 * The end of "until tomorrow": the first 06:00 local time after `now`. Someone
 * still up at 01:00 who pauses "until tomorrow" means the coming morning, not
 * the one a day later, so before 06:00 this is 06:00 of the same calendar day.
 * The moment is built from the local date, not by adding hours, so a night with
 * a daylight-saving change still ends at 06:00 on the wall clock.
 */
export function nextMorning(now: number): number {
  const today = new Date(now);
  const year = today.getFullYear();
  const month = today.getMonth();
  const day = today.getDate();
  const thisMorning = new Date(year, month, day, MORNING_HOUR, 0, 0).getTime();
  if (thisMorning > now) return thisMorning;
  // The day past the month's end rolls over into the next month (and year).
  return new Date(year, month, day + 1, MORNING_HOUR, 0, 0).getTime();
}

/** The pause a request asks for, with `now` as the moment it was asked. */
export function requestedPause(request: PauseRequest, now: number): PauseState {
  switch (request.kind) {
    case "for":
      return { kind: "timed", until: now + request.seconds * 1000, since: now };
    case "tomorrow":
      return { kind: "timed", until: nextMorning(now), since: now };
    case "resume":
      return WATCHING;
  }
}

/**
 * Whether a timed pause ending at `until` is over at `now`. An end further
 * ahead than the longest pause anyone can ask for was not set by this page as
 * the clock now stands (an end kept alone by an earlier version before the
 * clock was set far back, or an edited value): such a pause is over too,
 * rather than silencing Bonko for good.
 */
export function isPauseOver(until: number, now: number): boolean {
  return now >= until || until - now > MAX_PAUSE_MS;
}

/** The two clocks read at one moment: the wall clock, and one that only ever counts on. */
export interface ClockReading {
  wall: number;
  monotonic: number;
}

/**
 * The wall clock going back by less than this between two looks is the two
 * clocks drifting apart, not someone setting it.
 */
export const CLOCK_SET_BACK_MS = 1000;

/**
 * A timed pause after the clocks went from `last` to `now`. A wall clock set
 * back moves the pause back with it, so what was left of it is left still
 * (and a restart, which only has the wall clock, finds it so). A wall clock
 * that went further than the monotonic one leaves the end where it was: on
 * Linux the monotonic clock stops while the machine sleeps, so a clock set
 * forward cannot be told from a sleep, and a pause ends on time after a sleep;
 * either way it ends no later than it said. The same pause comes back when
 * nothing moves it.
 *
 * "Until tomorrow" is treated alike: after the clock is set back it ends when
 * the hours it had left are over, not at 06:00 on the changed clock, since a
 * clock wrong when the pause began cannot be told from one wrong now, and the
 * time left is the reading that never makes it longer than it said.
 */
export function followClock(pause: TimedPause, last: ClockReading, now: ClockReading): TimedPause {
  const setBack = now.monotonic - last.monotonic - (now.wall - last.wall);
  if (setBack < CLOCK_SET_BACK_MS) return pause;
  return { kind: "timed", until: pause.until - setBack, since: pause.since - setBack };
}

/** Digits of a whole number of milliseconds, as earlier versions kept the end. */
const readMoment = (text: string): number | null => {
  if (!/^\d{1,16}$/.test(text)) return null;
  const moment = Number(text);
  return Number.isSafeInteger(moment) ? moment : null;
};

const isMoment = (value: unknown): value is number =>
  typeof value === "number" && Number.isSafeInteger(value) && value >= 0;

/** The kept pause's end and beginning, or null for what this page never writes. */
function readStoredPause(text: string): { until: number; since: number | null } | null {
  const until = readMoment(text);
  if (until !== null) return { until, since: null };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const fields = value as Record<string, unknown>;
  if (Object.keys(fields).length !== 2 || !isMoment(fields.until) || !isMoment(fields.since)) return null;
  const length = fields.until - fields.since;
  if (length <= 0 || length > MAX_PAUSE_MS) return null;
  return { until: fields.until, since: fields.since };
}

/**
 * The pause a stored one stands for at start: paused while its end lies ahead,
 * watching when it is missing, over, or not what the page writes. A wall clock
 * that now stands before the pause began was set back since: the pause then
 * lasts its chosen length from now at most. An end kept without its beginning
 * (by earlier versions) reads as it always did, from now on.
 */
export function storedPause(text: string | null, now: number): PauseState {
  const stored = text === null ? null : readStoredPause(text);
  if (stored === null) return WATCHING;
  let { until } = stored;
  let since = stored.since ?? now;
  if (now < since) {
    until = now + (until - since);
    since = now;
  }
  if (isPauseOver(until, now)) return WATCHING;
  return { kind: "timed", until, since };
}

/** How a pause is kept: only a timed one has anything to keep. */
export const storedPauseText = (pause: PauseState): string | null =>
  pause.kind === "timed" ? JSON.stringify({ until: pause.until, since: pause.since }) : null;
