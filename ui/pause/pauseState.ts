// The pause's rules as plain values: what a pause is, when it is over, when
// "tomorrow" ends, and how an end is kept across a restart.

import { MAX_PAUSE_SECONDS, type PauseRequest } from "../backend/contract";

/**
 * Watching, paused without an end (the dashboard's "Pause Session", forgotten
 * at a restart), or paused until a wall-clock moment in milliseconds since the
 * epoch (kept across a restart).
 */
export type PauseState = { kind: "watching" } | { kind: "open" } | { kind: "timed"; until: number };

export const WATCHING: PauseState = { kind: "watching" };
export const OPEN_PAUSE: PauseState = { kind: "open" };

/** A pause with an end, as the dashboard and the command line ask for one. */
export type TimedPauseRequest = Exclude<PauseRequest, { kind: "resume" }>;

/** Where a timed pause's end is kept: decimal digits of milliseconds since the epoch. */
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
      return { kind: "timed", until: now + request.seconds * 1000 };
    case "tomorrow":
      return { kind: "timed", until: nextMorning(now) };
    case "resume":
      return WATCHING;
  }
}

/**
 * Whether a timed pause ending at `until` is over at `now`. An end further
 * ahead than the longest pause anyone can ask for was not set by this page as
 * the clock now stands (the clock was set far back, or the value was edited):
 * such a pause is over too, rather than silencing Bonko for good.
 */
export function isPauseOver(until: number, now: number): boolean {
  return now >= until || until - now > MAX_PAUSE_MS;
}

/**
 * The pause a stored end stands for at start: paused until then while it lies
 * ahead, watching when it is missing, over, or not a number the page writes.
 */
export function storedPause(text: string | null, now: number): PauseState {
  if (text === null || !/^\d{1,16}$/.test(text)) return WATCHING;
  const until = Number(text);
  if (!Number.isSafeInteger(until) || isPauseOver(until, now)) return WATCHING;
  return { kind: "timed", until };
}

/** How a pause is kept: only a timed one has anything to keep. */
export const storedPauseText = (pause: PauseState): string | null =>
  pause.kind === "timed" ? String(pause.until) : null;
