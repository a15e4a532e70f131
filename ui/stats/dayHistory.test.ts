import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  type DayHistory,
  KEPT_DAYS,
  MAX_STORED_DAYS,
  dayKeyOf,
  dayKeyOfNumber,
  dayNumber,
  parseHistory,
  parseNagsTotal,
  pruneHistory,
  recentDays,
  recordDayEvent,
  serializeHistory,
  streakOf,
} from "./dayHistory";

/** A history where each listed day had some focus (and nothing else). */
const focusedOn = (...days: string[]): DayHistory => new Map(days.map((day) => [day, { nags: 0, slaps: 0, focus: 1 }]));

/** The program as it runs: each step reads the clock, may record a poll, and shows the streak. */
function playDays(steps: { at: Date; poll: boolean }[]): { day: string; streak: number }[] {
  const history: DayHistory = new Map();
  return steps.map(({ at, poll }) => {
    const day = dayKeyOf(at);
    if (poll) recordDayEvent(history, day, "activePoll");
    return { day, streak: streakOf(history, day) };
  });
}

describe("day keys", () => {
  it.each([
    { at: new Date(2026, 2, 1, 0, 0, 0), key: "2026-03-01" },
    { at: new Date(2026, 2, 1, 23, 59, 59, 999), key: "2026-03-01" },
    { at: new Date(2026, 2, 2, 0, 0, 0), key: "2026-03-02" },
    { at: new Date(2025, 11, 31, 23, 59, 59), key: "2025-12-31" },
    { at: new Date(2026, 0, 1, 0, 0, 0), key: "2026-01-01" },
    { at: new Date(2024, 1, 29, 12), key: "2024-02-29" },
    { at: new Date(999, 0, 5, 12), key: "0999-01-05" },
  ])("$at is the local day $key", ({ at, key }) => {
    expect(dayKeyOf(at)).toBe(key);
    expect(dayKeyOfNumber(dayNumber(key) ?? Number.NaN)).toBe(key);
  });

  it.each(["", "2026-3-1", "2026-02-30", "2026-13-01", "2026-00-10", "2025-02-29", "0050-01-01", "2026-03-01 ", "__proto__"])(
    "%j names no day",
    (key) => {
      expect(dayNumber(key)).toBeNull();
    },
  );

  it("counts days across a year end, a leap day and the daylight-saving changes one apart", () => {
    const pairs = [
      ["2025-12-31", "2026-01-01"],
      ["2024-02-28", "2024-02-29"],
      ["2024-02-29", "2024-03-01"],
      ["2026-03-28", "2026-03-29"],
      ["2026-10-24", "2026-10-25"],
      ["2026-03-07", "2026-03-08"],
      ["2026-10-31", "2026-11-01"],
    ];
    for (const [before, after] of pairs) {
      expect((dayNumber(after ?? "") ?? 0) - (dayNumber(before ?? "") ?? 0)).toBe(1);
    }
  });
});

describe("the streak", () => {
  it.each([
    { name: "nothing kept", days: [], today: "2026-03-10", streak: 0 },
    { name: "only today", days: ["2026-03-10"], today: "2026-03-10", streak: 1 },
    { name: "today and the days before", days: ["2026-03-08", "2026-03-09", "2026-03-10"], today: "2026-03-10", streak: 3 },
    { name: "a run ending yesterday, today not yet", days: ["2026-03-08", "2026-03-09"], today: "2026-03-10", streak: 2 },
    { name: "a run ending the day before yesterday", days: ["2026-03-07", "2026-03-08"], today: "2026-03-10", streak: 0 },
    { name: "a skipped day breaks the run", days: ["2026-03-06", "2026-03-07", "2026-03-09", "2026-03-10"], today: "2026-03-10", streak: 2 },
    { name: "across a year end", days: ["2025-12-30", "2025-12-31", "2026-01-01"], today: "2026-01-01", streak: 3 },
    { name: "across a leap day", days: ["2024-02-28", "2024-02-29", "2024-03-01"], today: "2024-03-01", streak: 3 },
    { name: "days after today are not counted", days: ["2026-03-09", "2026-03-10", "2026-03-11", "2026-03-12"], today: "2026-03-10", streak: 2 },
    { name: "only days after today", days: ["2026-03-11", "2026-03-12"], today: "2026-03-10", streak: 0 },
    { name: "a damaged today", days: ["2026-03-09"], today: "garbage", streak: 0 },
  ])("$name: $streak", ({ days, today, streak }) => {
    expect(streakOf(focusedOn(...days), today)).toBe(streak);
  });

  it("needs focus: a day with only nags and slaps does not count", () => {
    const history: DayHistory = new Map([
      ["2026-03-09", { nags: 3, slaps: 0, focus: 0 }],
      ["2026-03-10", { nags: 0, slaps: 2, focus: 0 }],
    ]);
    expect(streakOf(history, "2026-03-10")).toBe(0);
  });

  it("follows a fake clock across midnights, a skipped day and a clock set back and forward again", () => {
    const seen = playDays([
      { at: new Date(2026, 2, 1, 23, 59, 59), poll: true },
      { at: new Date(2026, 2, 2, 0, 0, 0), poll: false },
      { at: new Date(2026, 2, 2, 0, 0, 1), poll: true },
      { at: new Date(2026, 2, 2, 23, 0, 0), poll: true },
      // 03-03: not running at all.
      { at: new Date(2026, 2, 4, 9, 0, 0), poll: false },
      { at: new Date(2026, 2, 4, 9, 0, 1), poll: true },
      // Set back two days: the day it shows again already had focus.
      { at: new Date(2026, 2, 2, 9, 0, 0), poll: false },
      { at: new Date(2026, 2, 2, 9, 0, 1), poll: true },
      // Set back before anything was kept.
      { at: new Date(2026, 1, 20, 12, 0, 0), poll: true },
      // And right again.
      { at: new Date(2026, 2, 4, 12, 0, 0), poll: true },
      { at: new Date(2026, 2, 5, 0, 0, 0), poll: false },
    ]);
    expect(seen).toStrictEqual([
      { day: "2026-03-01", streak: 1 },
      { day: "2026-03-02", streak: 1 },
      { day: "2026-03-02", streak: 2 },
      { day: "2026-03-02", streak: 2 },
      { day: "2026-03-04", streak: 0 },
      { day: "2026-03-04", streak: 1 },
      { day: "2026-03-02", streak: 2 },
      { day: "2026-03-02", streak: 2 },
      { day: "2026-02-20", streak: 1 },
      { day: "2026-03-04", streak: 1 },
      { day: "2026-03-05", streak: 1 },
    ]);
  });

  it("follows a fake clock over a year end", () => {
    const seen = playDays([
      { at: new Date(2025, 11, 30, 18), poll: true },
      { at: new Date(2025, 11, 31, 23, 59, 59), poll: true },
      { at: new Date(2026, 0, 1, 0, 0, 0), poll: false },
      { at: new Date(2026, 0, 1, 0, 0, 1), poll: true },
      { at: new Date(2026, 0, 3, 8), poll: false },
    ]);
    expect(seen.map(({ streak }) => streak)).toStrictEqual([1, 2, 2, 3, 0]);
  });
});

describe("a change of time zone", () => {
  // Node takes a new TZ at once; the same instants then fall on other local days.
  const original = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = "Asia/Tokyo";
  });
  afterAll(() => {
    process.env.TZ = original;
  });

  const at = (iso: string) => new Date(iso);
  const inZone = (zone: string, instant: Date) => {
    process.env.TZ = zone;
    return dayKeyOf(instant);
  };

  it("is a move on the local calendar: westward the day comes again, never a negative or a leap", () => {
    const history: DayHistory = new Map();
    const pollIn = (zone: string, iso: string) => {
      const day = inZone(zone, at(iso));
      recordDayEvent(history, day, "activePoll");
      return { day, streak: streakOf(history, day) };
    };
    const lookIn = (zone: string, iso: string) => {
      const day = inZone(zone, at(iso));
      return { day, streak: streakOf(history, day) };
    };
    expect([
      pollIn("Asia/Tokyo", "2026-03-04T01:00:00Z"),
      pollIn("Asia/Tokyo", "2026-03-05T01:00:00Z"),
      // A flight to New York: the same evening is still the 4th there.
      lookIn("America/New_York", "2026-03-05T02:00:00Z"),
      pollIn("America/New_York", "2026-03-05T03:00:00Z"),
      // New York's midnight: the 5th, which already had focus in Tokyo.
      lookIn("America/New_York", "2026-03-05T05:00:01Z"),
      pollIn("America/New_York", "2026-03-06T14:00:00Z"),
    ]).toStrictEqual([
      { day: "2026-03-04", streak: 1 },
      { day: "2026-03-05", streak: 2 },
      { day: "2026-03-04", streak: 1 },
      { day: "2026-03-04", streak: 1 },
      { day: "2026-03-05", streak: 2 },
      { day: "2026-03-06", streak: 3 },
    ]);
  });

  it("eastward, a day that begins early keeps yesterday's run until the first poll", () => {
    const history: DayHistory = new Map();
    recordDayEvent(history, inZone("America/New_York", at("2026-03-04T15:00:00Z")), "activePoll");
    recordDayEvent(history, inZone("America/New_York", at("2026-03-05T15:00:00Z")), "activePoll");
    // 20:00 on the 5th in New York is already the 6th in Tokyo.
    const landed = inZone("Asia/Tokyo", at("2026-03-06T01:00:00Z"));
    expect([landed, streakOf(history, landed)]).toStrictEqual(["2026-03-06", 2]);
    recordDayEvent(history, landed, "activePoll");
    expect(streakOf(history, landed)).toBe(3);
  });

  it("keeps a daylight-saving night one day long", () => {
    const history: DayHistory = new Map();
    for (const iso of ["2026-03-07T17:00:00Z", "2026-03-08T17:00:00Z", "2026-03-09T17:00:00Z"]) {
      recordDayEvent(history, inZone("America/New_York", at(iso)), "activePoll");
    }
    expect([...history.keys()]).toStrictEqual(["2026-03-07", "2026-03-08", "2026-03-09"]);
    expect(streakOf(history, "2026-03-09")).toBe(3);
  });
});

describe("recording", () => {
  it("adds each event to its own count of the day", () => {
    const history: DayHistory = new Map();
    for (const event of ["nag", "activePoll", "activePoll", "slap", "nag"] as const) recordDayEvent(history, "2026-03-01", event);
    recordDayEvent(history, "2026-03-02", "slap");
    expect(Object.fromEntries(history)).toStrictEqual({
      "2026-03-01": { nags: 2, slaps: 1, focus: 2 },
      "2026-03-02": { nags: 0, slaps: 1, focus: 0 },
    });
  });
});

describe("the last days for the chart", () => {
  it("are the 14 days ending today across a year end, oldest first, empty days as zeros", () => {
    const history: DayHistory = new Map([
      ["2025-12-20", { nags: 9, slaps: 9, focus: 9 }],
      ["2025-12-21", { nags: 1, slaps: 0, focus: 60 }],
      ["2026-01-03", { nags: 2, slaps: 3, focus: 4 }],
      ["2026-01-04", { nags: 7, slaps: 7, focus: 7 }],
    ]);
    const days = recentDays(history, "2026-01-03", 14);
    expect(days.map(({ day }) => day)).toStrictEqual([
      "2025-12-21",
      "2025-12-22",
      "2025-12-23",
      "2025-12-24",
      "2025-12-25",
      "2025-12-26",
      "2025-12-27",
      "2025-12-28",
      "2025-12-29",
      "2025-12-30",
      "2025-12-31",
      "2026-01-01",
      "2026-01-02",
      "2026-01-03",
    ]);
    expect(days[0]).toStrictEqual({ day: "2025-12-21", nags: 1, slaps: 0, focus: 60 });
    expect(days[1]).toStrictEqual({ day: "2025-12-22", nags: 0, slaps: 0, focus: 0 });
    expect(days[13]).toStrictEqual({ day: "2026-01-03", nags: 2, slaps: 3, focus: 4 });
  });
});

describe("pruning", () => {
  const today = "2026-03-10";
  const offset = (days: number) => dayKeyOfNumber((dayNumber(today) ?? 0) + days);

  it("drops days more than a year old and names that are no day; keeps today and days after it", () => {
    const history = focusedOn(offset(-KEPT_DAYS - 30), offset(-KEPT_DAYS), offset(-KEPT_DAYS + 1), offset(-1), today, offset(400));
    history.set("2026-02-30", { nags: 1, slaps: 1, focus: 1 });
    pruneHistory(history, today);
    expect([...history.keys()]).toStrictEqual([offset(-KEPT_DAYS + 1), offset(-1), today, offset(400)]);
    expect(offset(-KEPT_DAYS + 1)).toBe("2025-03-10");
  });

  it("keeps at most the days nearest today when days ahead of the clock make it too long", () => {
    const ahead = Array.from({ length: MAX_STORED_DAYS }, (_, index) => offset(index + 1));
    const behind = Array.from({ length: KEPT_DAYS }, (_, index) => offset(-index));
    const history = focusedOn(...ahead, ...behind);
    pruneHistory(history, today);
    expect(history.size).toBe(MAX_STORED_DAYS);
    expect(history.has(today)).toBe(true);
    expect(history.has(offset(-KEPT_DAYS + 1))).toBe(true);
    expect(history.has(offset(KEPT_DAYS))).toBe(true);
    expect(history.has(offset(KEPT_DAYS + 1))).toBe(false);
  });

  it("leaves the history alone for a today that is no day", () => {
    const history = focusedOn("2020-01-01");
    pruneHistory(history, "garbage");
    expect(history.size).toBe(1);
  });
});

describe("the stored text", () => {
  it("is written compactly in calendar order and read back the same", () => {
    const history: DayHistory = new Map([
      ["2026-03-02", { nags: 0, slaps: 1, focus: 0 }],
      ["2025-12-31", { nags: 4, slaps: 0, focus: 3600 }],
    ]);
    const text = serializeHistory(history);
    expect(text).toBe('{"2025-12-31":[4,0,3600],"2026-03-02":[0,1,0]}');
    expect(parseHistory(text)).toStrictEqual({ history: new Map([...history].reverse()), isDamaged: false });
  });

  it.each([
    { name: "nothing stored", text: null, kept: {}, isDamaged: false },
    { name: "an empty history", text: "{}", kept: {}, isDamaged: false },
    { name: "an empty text", text: "", kept: {}, isDamaged: true },
    { name: "garbage", text: "not json {", kept: {}, isDamaged: true },
    { name: "cut short", text: '{"2026-03-01":[1,2,', kept: {}, isDamaged: true },
    { name: "null", text: "null", kept: {}, isDamaged: true },
    { name: "a number", text: "42", kept: {}, isDamaged: true },
    { name: "a list", text: '[["2026-03-01",[1,2,3]]]', kept: {}, isDamaged: true },
    { name: "a string", text: '"2026-03-01"', kept: {}, isDamaged: true },
    {
      name: "one bad day among good ones",
      text: '{"2026-03-01":[1,2,3],"2026-03-02":[1,-2,3],"2026-03-03":[0,0,7]}',
      kept: { "2026-03-01": [1, 2, 3], "2026-03-03": [0, 0, 7] },
      isDamaged: true,
    },
    {
      name: "counts that are not whole, not numbers, too few or too many",
      text: '{"2026-03-01":[1.5,0,0],"2026-03-02":["1",0,0],"2026-03-03":[1,2],"2026-03-04":[1,2,3,4],"2026-03-05":{"nags":1},"2026-03-06":[1e300,0,0],"2026-03-07":[null,0,0]}',
      kept: {},
      isDamaged: true,
    },
    {
      name: "days that are no days",
      text: '{"2026-02-30":[1,0,0],"26-03-01":[1,0,0],"__proto__":[1,0,0],"2026-03-08":[5,0,0]}',
      kept: { "2026-03-08": [5, 0, 0] },
      isDamaged: true,
    },
    { name: "text that looks like another encoding", text: "\u00ff\u00fe{\u0000\"", kept: {}, isDamaged: true },
  ])("$name", ({ text, kept, isDamaged }) => {
    const parsed = parseHistory(text);
    expect(parsed.isDamaged).toBe(isDamaged);
    expect(JSON.parse(serializeHistory(parsed.history))).toStrictEqual(kept);
  });

  it("reads 10 000 days, which pruning then brings back to a year", () => {
    const entries = Array.from({ length: 10_000 }, (_, index) => [dayKeyOfNumber(index), [1, 0, 1]]);
    const { history, isDamaged } = parseHistory(JSON.stringify(Object.fromEntries(entries)));
    expect([history.size, isDamaged]).toStrictEqual([10_000, false]);
    pruneHistory(history, dayKeyOfNumber(9_999));
    expect(history.size).toBe(KEPT_DAYS);
  });
});

describe("the all-time nag count", () => {
  const history: DayHistory = new Map([
    ["2026-03-01", { nags: 3, slaps: 0, focus: 0 }],
    ["2026-03-02", { nags: 2, slaps: 0, focus: 0 }],
  ]);

  it.each([
    { text: null, total: 5 },
    { text: "", total: 5 },
    { text: "120", total: 120 },
    { text: "0", total: 5 },
    { text: "4", total: 5 },
    { text: "12abc", total: 5 },
    { text: " 12", total: 5 },
    { text: "-30", total: 5 },
    { text: "1e3", total: 5 },
    { text: "99999999999999999999", total: 5 },
  ])("stored as $text reads $total beside a history of 5 nags", ({ text, total }) => {
    expect(parseNagsTotal(text, history)).toBe(total);
  });

  it("counts from nothing with no history", () => {
    expect(parseNagsTotal("garbage", new Map())).toBe(0);
  });
});
