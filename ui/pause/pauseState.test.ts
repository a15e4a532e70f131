import { afterEach, describe, expect, it } from "vitest";
import { MAX_PAUSE_SECONDS } from "../backend/contract";
import {
  CLOCK_SET_BACK_MS,
  type TimedPause,
  WATCHING,
  followClock,
  isPauseOver,
  nextMorning,
  requestedPause,
  storedPause,
  storedPauseText,
} from "./pauseState";

const at = (year: number, month: number, day: number, hours: number, minutes = 0, seconds = 0, ms = 0) =>
  new Date(year, month - 1, day, hours, minutes, seconds, ms).getTime();

const WEEK_MS = MAX_PAUSE_SECONDS * 1000;

describe("nextMorning: the first 06:00 local time after now", () => {
  it.each([
    { now: at(2026, 4, 14, 1, 0), end: at(2026, 4, 14, 6, 0), why: "at 01:00, the coming morning" },
    { now: at(2026, 4, 14, 0, 0), end: at(2026, 4, 14, 6, 0), why: "at midnight, the coming morning" },
    { now: at(2026, 4, 14, 5, 59, 59, 999), end: at(2026, 4, 14, 6, 0), why: "a moment before 06:00" },
    { now: at(2026, 4, 14, 6, 0), end: at(2026, 4, 15, 6, 0), why: "at 06:00 sharp, the next day's" },
    { now: at(2026, 4, 14, 6, 0, 0, 1), end: at(2026, 4, 15, 6, 0), why: "just after 06:00" },
    { now: at(2026, 4, 14, 14, 30), end: at(2026, 4, 15, 6, 0), why: "in the afternoon" },
    { now: at(2026, 4, 14, 23, 59), end: at(2026, 4, 15, 6, 0), why: "before midnight" },
    { now: at(2026, 4, 30, 22, 0), end: at(2026, 5, 1, 6, 0), why: "at a month's end" },
    { now: at(2026, 2, 28, 22, 0), end: at(2026, 3, 1, 6, 0), why: "at February's end" },
    { now: at(2028, 2, 28, 22, 0), end: at(2028, 2, 29, 6, 0), why: "before a leap day" },
    { now: at(2026, 12, 31, 23, 0), end: at(2027, 1, 1, 6, 0), why: "at the year's end" },
  ])("$why", ({ now, end }) => {
    expect(nextMorning(now)).toBe(end);
  });

  describe("across a daylight-saving change, still 06:00 on the wall clock", () => {
    const zoneBefore = process.env.TZ;
    afterEach(() => {
      if (zoneBefore === undefined) delete process.env.TZ;
      else process.env.TZ = zoneBefore;
    });

    it.each([
      // Clocks go from 02:00 to 03:00: a night one hour short.
      { zone: "Europe/Berlin", now: "2025-03-29T21:00:00Z", end: "2025-03-30T04:00:00.000Z", hours: 7 },
      { zone: "Europe/Berlin", now: "2025-03-30T00:00:00Z", end: "2025-03-30T04:00:00.000Z", hours: 4 },
      { zone: "Europe/Berlin", now: "2025-03-30T01:30:00Z", end: "2025-03-30T04:00:00.000Z", hours: 2.5 },
      // Clocks go from 03:00 back to 02:00: a night one hour long.
      { zone: "Europe/Berlin", now: "2025-10-25T21:00:00Z", end: "2025-10-26T05:00:00.000Z", hours: 8 },
      { zone: "America/New_York", now: "2025-03-09T03:00:00Z", end: "2025-03-09T10:00:00.000Z", hours: 7 },
      // A zone whose change skips midnight itself.
      { zone: "America/Santiago", now: "2025-09-07T02:00:00Z", end: "2025-09-07T09:00:00.000Z", hours: 7 },
    ])("in $zone from $now", ({ zone, now, end, hours }) => {
      process.env.TZ = zone;
      const from = Date.parse(now);
      const morning = nextMorning(from);
      expect(new Date(morning).toISOString()).toBe(end);
      expect(new Date(morning).getHours()).toBe(6);
      expect((morning - from) / 3_600_000).toBe(hours);
    });
  });
});

describe("requestedPause", () => {
  const now = at(2026, 4, 14, 14, 30);
  it.each([
    { request: { kind: "for", seconds: 1800 } as const, pause: { kind: "timed", until: now + 1_800_000, since: now } },
    { request: { kind: "for", seconds: 1 } as const, pause: { kind: "timed", until: now + 1000, since: now } },
    {
      request: { kind: "for", seconds: MAX_PAUSE_SECONDS } as const,
      pause: { kind: "timed", until: now + WEEK_MS, since: now },
    },
    { request: { kind: "tomorrow" } as const, pause: { kind: "timed", until: at(2026, 4, 15, 6, 0), since: now } },
    { request: { kind: "resume" } as const, pause: WATCHING },
  ])("$request gives $pause", ({ request, pause }) => {
    expect(requestedPause(request, now)).toStrictEqual(pause);
  });
});

describe("isPauseOver", () => {
  const until = at(2026, 4, 14, 15, 0);
  it.each([
    { now: until - 1, over: false, why: "a moment before the end" },
    { now: until, over: true, why: "at the end" },
    { now: until + 3_600_000, over: true, why: "long after the end (a sleep)" },
    { now: until - 2 * 3_600_000, over: false, why: "the clock set back two hours: the end stands" },
    { now: until - WEEK_MS, over: false, why: "a week ahead, the longest pause there is" },
    { now: until - WEEK_MS - 1, over: true, why: "further ahead than any pause: the clock set far back" },
  ])("$why: $over", ({ now, over }) => {
    expect(isPauseOver(until, now)).toBe(over);
  });
});

describe("followClock: a timed pause after the clocks moved", () => {
  const HOUR = 3_600_000;
  const since = at(2026, 4, 14, 14, 30);
  const pause: TimedPause = { kind: "timed", until: since + 30 * 60_000, since };
  // Ten minutes into the pause, as both clocks read then.
  const last = { wall: since + 10 * 60_000, monotonic: 5_000_000 };
  it.each([
    { why: "both clocks went on alike", wall: 60_000, monotonic: 60_000, moved: 0 },
    { why: "nothing went by", wall: 0, monotonic: 0, moved: 0 },
    { why: "the clocks drifted apart a little", wall: 60_000 - CLOCK_SET_BACK_MS + 1, monotonic: 60_000, moved: 0 },
    { why: "set back just enough to count", wall: 60_000 - CLOCK_SET_BACK_MS, monotonic: 60_000, moved: -CLOCK_SET_BACK_MS },
    { why: "set back two hours", wall: 60_000 - 2 * HOUR, monotonic: 60_000, moved: -2 * HOUR },
    { why: "set back a day", wall: -24 * HOUR, monotonic: 0, moved: -24 * HOUR },
    { why: "set back further than any pause", wall: -WEEK_MS - HOUR, monotonic: 0, moved: -WEEK_MS - HOUR },
    { why: "set forward, or a sleep: the end stands", wall: 3 * HOUR, monotonic: 1000, moved: 0 },
    { why: "two hours went by and the clock was set back one", wall: HOUR, monotonic: 2 * HOUR, moved: -HOUR },
  ])("$why", ({ wall, monotonic, moved }) => {
    const now = { wall: last.wall + wall, monotonic: last.monotonic + monotonic };
    const followed = followClock(pause, last, now);
    expect(followed).toStrictEqual({ kind: "timed", until: pause.until + moved, since: pause.since + moved });
    // What is left by the wall clock is what was left, less what the monotonic clock counted.
    if (moved !== 0) expect(followed.until - now.wall).toBe(pause.until - last.wall - monotonic);
    if (moved === 0) expect(followed).toBe(pause);
  });
});

describe("storedPause: the pause a stored one stands for at start", () => {
  const now = at(2026, 4, 14, 14, 30);
  const ahead = now + 1_800_000;
  const kept = (fields: Record<string, unknown>) => JSON.stringify(fields);
  it.each([
    { text: null, pause: WATCHING, why: "nothing stored" },
    // The end alone, as earlier versions kept it: read as before, from now on.
    { text: String(ahead), pause: { kind: "timed", until: ahead, since: now }, why: "an end ahead" },
    { text: `000${ahead}`, pause: { kind: "timed", until: ahead, since: now }, why: "leading zeros" },
    { text: String(now + WEEK_MS), pause: { kind: "timed", until: now + WEEK_MS, since: now }, why: "a week ahead" },
    { text: String(now), pause: WATCHING, why: "an end just reached" },
    { text: String(now - 60_000), pause: WATCHING, why: "an end overdue" },
    { text: String(now + WEEK_MS + 1), pause: WATCHING, why: "an end further ahead than any pause" },
    { text: "", pause: WATCHING, why: "empty" },
    { text: "soon", pause: WATCHING, why: "not a number" },
    { text: `-${ahead}`, pause: WATCHING, why: "negative" },
    { text: ` ${ahead}`, pause: WATCHING, why: "a leading space" },
    { text: `${ahead}\n`, pause: WATCHING, why: "a trailing line break" },
    { text: `${ahead}.5`, pause: WATCHING, why: "a fraction" },
    { text: "1.7e12", pause: WATCHING, why: "an exponent" },
    { text: "0x19D8C8D3A80", pause: WATCHING, why: "hexadecimal" },
    { text: "１７７６１７７０００００００", pause: WATCHING, why: "digits of another script" },
    { text: "9".repeat(17), pause: WATCHING, why: "too many digits" },
    { text: "9007199254740993", pause: WATCHING, why: "beyond a safe integer" },
    // The end with its beginning.
    {
      text: kept({ until: ahead, since: now - 600_000 }),
      pause: { kind: "timed", until: ahead, since: now - 600_000 },
      why: "a pause under way",
    },
    {
      text: kept({ since: now - 600_000, until: ahead }),
      pause: { kind: "timed", until: ahead, since: now - 600_000 },
      why: "its fields in the other order",
    },
    {
      text: kept({ until: ahead + 24 * 3_600_000, since: now + 24 * 3_600_000 }),
      pause: { kind: "timed", until: ahead, since: now },
      why: "begun a day ahead of the clock (set back since): its length from now",
    },
    {
      text: kept({ until: now + 9 * WEEK_MS + 60_000, since: now + 9 * WEEK_MS }),
      pause: { kind: "timed", until: now + 60_000, since: now },
      why: "begun far ahead of the clock: still its length from now",
    },
    {
      text: kept({ until: now + 600_000, since: now - 600_000 }),
      pause: { kind: "timed", until: now + 600_000, since: now - 600_000 },
      why: "begun before the clock, as it should be: the end stands",
    },
    { text: kept({ until: now, since: now - 1_800_000 }), pause: WATCHING, why: "its end reached" },
    { text: kept({ until: now - 1, since: now - 1_800_000 }), pause: WATCHING, why: "its end past (or a clock set forward)" },
    { text: kept({ until: ahead }), pause: WATCHING, why: "JSON without its beginning" },
    { text: kept({ until: ahead, since: now, by: "cli" }), pause: WATCHING, why: "a field too many" },
    { text: kept({ until: ahead, since: ahead }), pause: WATCHING, why: "no length" },
    { text: kept({ until: now, since: ahead }), pause: WATCHING, why: "begun after its end" },
    { text: kept({ until: now + WEEK_MS + 1, since: now }), pause: WATCHING, why: "longer than any pause" },
    { text: kept({ until: String(ahead), since: now }), pause: WATCHING, why: "a number as text" },
    { text: kept({ until: ahead + 0.5, since: now }), pause: WATCHING, why: "a fraction" },
    { text: kept({ until: ahead, since: -1 }), pause: WATCHING, why: "a negative beginning" },
    { text: JSON.stringify([ahead, now]), pause: WATCHING, why: "a list" },
    { text: "null", pause: WATCHING, why: "JSON null" },
    { text: `{"until":${ahead},"since":${now}`, pause: WATCHING, why: "torn JSON" },
  ])("$why", ({ text, pause }) => {
    expect(storedPause(text, now)).toStrictEqual(pause);
  });

  it("reads back what it keeps, and keeps nothing for a pause without an end", () => {
    const pause = { kind: "timed", until: ahead, since: now - 60_000 } as const;
    expect(storedPause(storedPauseText(pause), now)).toStrictEqual(pause);
    expect(storedPauseText({ kind: "open" })).toBeNull();
    expect(storedPauseText(WATCHING)).toBeNull();
  });
});
