// @vitest-environment happy-dom
import { act, renderHook } from "@testing-library/react";
import { type MockInstance, afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { STATISTICS_KEYS } from "./storedStatistics";
import { CHART_DAYS, DAY_CHECK_MAX_MS, FOCUS_SECONDS_PER_WRITE, msUntilDayCheck, useStatistics } from "./useStatistics";

let errorLog: MockInstance<typeof console.error>;

beforeEach(() => {
  vi.useFakeTimers();
  errorLog = vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** A storage that remembers every write, in order. */
function fakeStorage(items: Record<string, string> = {}) {
  const values = new Map(Object.entries(items));
  const writes: string[] = [];
  return {
    values,
    writes,
    /** How many times `key` was written. */
    writesOf: (key: string) => writes.filter((written) => written === key).length,
    storage: {
      getItem: (key: string) => values.get(key) ?? null,
      setItem: (key: string, value: string) => {
        writes.push(key);
        values.set(key, value);
      },
    },
  };
}

/** The hook over a fake storage and a clock the test sets. */
function startStatistics(items: Record<string, string> = {}, start = new Date(2026, 2, 10, 9, 0, 0)) {
  const fake = fakeStorage(items);
  const clock = { now: start };
  const now = () => clock.now;
  const hook = renderHook(() => useStatistics({ storage: fake.storage, now }));
  const stored = () => JSON.parse(fake.values.get(STATISTICS_KEYS.history) ?? "{}") as Record<string, number[]>;
  return {
    ...fake,
    hook,
    clock,
    stored,
    figures: () => hook.result.current,
    act: (record: "recordNag" | "recordSlap" | "recordActivePoll" | "refresh", times = 1) => {
      act(() => {
        for (let i = 0; i < times; i += 1) hook.result.current[record]();
      });
    },
  };
}

describe("start", () => {
  it("reads the stored history and total", () => {
    const stats = startStatistics({
      [STATISTICS_KEYS.history]: '{"2026-03-08":[1,0,30],"2026-03-09":[2,1,40],"2026-03-10":[4,0,0]}',
      [STATISTICS_KEYS.nagsTotal]: "250",
    });
    const { nagsTotal, streak, nagsToday, recentDays, today } = stats.figures();
    expect({ nagsTotal, streak, nagsToday, today }).toStrictEqual({
      nagsTotal: 250,
      streak: 2,
      nagsToday: 4,
      today: "2026-03-10",
    });
    expect(recentDays).toHaveLength(CHART_DAYS);
    expect(recentDays.at(-1)).toStrictEqual({ day: "2026-03-10", nags: 4, slaps: 0, focus: 0 });
    expect(recentDays.at(-2)).toStrictEqual({ day: "2026-03-09", nags: 2, slaps: 1, focus: 40 });
    expect(stats.writes).toStrictEqual([]);
  });

  it("with nothing stored counts from zero and writes nothing until something happens", () => {
    const stats = startStatistics();
    expect([stats.figures().nagsTotal, stats.figures().streak, stats.figures().nagsToday]).toStrictEqual([0, 0, 0]);
    stats.hook.unmount();
    expect(stats.writes).toStrictEqual([]);
  });

  it.each([
    { name: "no aside text yet", aside: undefined, kept: "}{ not json" },
    { name: "an empty aside text", aside: "", kept: "}{ not json" },
    { name: "an aside text from before", aside: "older damage", kept: "older damage" },
  ])("keeps a damaged history aside before overwriting it ($name)", ({ aside, kept }) => {
    const items: Record<string, string> = { [STATISTICS_KEYS.history]: "}{ not json", [STATISTICS_KEYS.nagsTotal]: "x" };
    if (aside !== undefined) items[STATISTICS_KEYS.damagedHistory] = aside;
    const stats = startStatistics(items);
    expect(stats.values.get(STATISTICS_KEYS.damagedHistory)).toBe(kept);
    expect([stats.figures().nagsTotal, stats.figures().streak]).toStrictEqual([0, 0]);
    stats.act("recordNag");
    expect(stats.stored()).toStrictEqual({ "2026-03-10": [1, 0, 0] });
    expect(stats.values.get(STATISTICS_KEYS.nagsTotal)).toBe("1");
    expect(stats.values.get(STATISTICS_KEYS.damagedHistory)).toBe(kept);
  });
});

describe("writes", () => {
  it("write a nag and a slap at once, and focus about once a minute", () => {
    const stats = startStatistics({ [STATISTICS_KEYS.nagsTotal]: "7" });
    stats.act("recordNag");
    expect(stats.writes).toStrictEqual([STATISTICS_KEYS.nagsTotal, STATISTICS_KEYS.history]);
    expect([stats.values.get(STATISTICS_KEYS.nagsTotal), stats.figures().nagsTotal]).toStrictEqual(["8", 8]);
    stats.act("recordSlap");
    expect(stats.writesOf(STATISTICS_KEYS.history)).toBe(2);
    expect(stats.stored()).toStrictEqual({ "2026-03-10": [1, 1, 0] });

    stats.act("recordActivePoll", FOCUS_SECONDS_PER_WRITE - 1);
    expect(stats.writesOf(STATISTICS_KEYS.history)).toBe(2);
    stats.act("recordActivePoll");
    expect(stats.writesOf(STATISTICS_KEYS.history)).toBe(3);
    expect(stats.stored()).toStrictEqual({ "2026-03-10": [1, 1, FOCUS_SECONDS_PER_WRITE] });
    stats.act("recordActivePoll", FOCUS_SECONDS_PER_WRITE * 3);
    expect(stats.writesOf(STATISTICS_KEYS.history)).toBe(6);
  });

  it.each([
    { name: "the page is hidden", leave: () => document.dispatchEvent(new Event("visibilitychange")) },
    { name: "the page is left", leave: () => window.dispatchEvent(new Event("pagehide")) },
  ])("write the focus gathered so far when $name, and only if there is some", ({ leave }) => {
    const stats = startStatistics();
    leave();
    expect(stats.writes).toStrictEqual([]);
    stats.act("recordActivePoll", 5);
    leave();
    expect(stats.stored()).toStrictEqual({ "2026-03-10": [0, 0, 5] });
    leave();
    expect(stats.writesOf(STATISTICS_KEYS.history)).toBe(1);
  });

  it("write what is left when the page goes", () => {
    const stats = startStatistics();
    stats.act("recordActivePoll", 3);
    stats.hook.unmount();
    expect(stats.stored()).toStrictEqual({ "2026-03-10": [0, 0, 3] });
    window.dispatchEvent(new Event("pagehide"));
    expect(stats.writesOf(STATISTICS_KEYS.history)).toBe(1);
  });

  it("a full storage is logged and the counting goes on", () => {
    const stats = startStatistics();
    const full = new Error("QuotaExceededError");
    stats.storage.setItem = () => {
      throw full;
    };
    stats.act("recordNag");
    expect(errorLog).toHaveBeenCalledWith(`Failed to store ${STATISTICS_KEYS.history}:`, full);
    expect([stats.figures().nagsTotal, stats.figures().nagsToday]).toStrictEqual([1, 1]);
  });

  it("prune days more than a year old", () => {
    const stats = startStatistics({ [STATISTICS_KEYS.history]: '{"2025-03-09":[1,0,0],"2025-03-10":[2,0,0]}' });
    stats.act("recordSlap");
    expect(stats.stored()).toStrictEqual({ "2025-03-10": [2, 0, 0], "2026-03-10": [0, 1, 0] });
  });
});

describe("re-renders", () => {
  it("come with the day's first active poll, not with the others", () => {
    const stats = startStatistics({ [STATISTICS_KEYS.history]: '{"2026-03-09":[0,0,10]}' });
    expect(stats.figures().streak).toBe(1);
    stats.act("recordActivePoll");
    expect(stats.figures().streak).toBe(2);
    const resting = stats.figures();
    stats.act("recordActivePoll", 100);
    expect(stats.figures()).toBe(resting);
    expect(resting.recentDays.at(-1)?.focus).toBe(1);
    stats.act("refresh");
    expect(stats.figures().recentDays.at(-1)?.focus).toBe(101);
  });
});

describe("the calendar", () => {
  it("turns at midnight with nothing recorded: today's nags go to 0 and the streak holds until the next day", async () => {
    const stats = startStatistics({}, new Date(2026, 2, 10, 23, 59, 0));
    stats.act("recordActivePoll");
    stats.act("recordNag", 2);
    expect([stats.figures().nagsToday, stats.figures().streak]).toStrictEqual([2, 1]);

    stats.clock.now = new Date(2026, 2, 11, 0, 0, 2);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(msUntilDayCheck(new Date(2026, 2, 10, 23, 59, 0)));
    });
    expect(stats.figures()).toMatchObject({ today: "2026-03-11", nagsToday: 0, streak: 1, nagsTotal: 2 });

    stats.clock.now = new Date(2026, 2, 12, 0, 0, 2);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(DAY_CHECK_MAX_MS);
    });
    expect(stats.figures()).toMatchObject({ today: "2026-03-12", streak: 0 });
  });

  it("a clock set back puts events on the day it shows, and the figures follow it without going negative", async () => {
    const stats = startStatistics({ [STATISTICS_KEYS.history]: '{"2026-03-09":[0,0,10],"2026-03-10":[3,0,10]}' });
    expect([stats.figures().streak, stats.figures().nagsToday]).toStrictEqual([2, 3]);
    stats.clock.now = new Date(2026, 2, 9, 12, 0, 0);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(DAY_CHECK_MAX_MS);
    });
    expect(stats.figures()).toMatchObject({ today: "2026-03-09", streak: 1, nagsToday: 0, nagsTotal: 3 });
    stats.act("recordNag");
    expect(stats.figures()).toMatchObject({ streak: 1, nagsToday: 1, nagsTotal: 4 });
    expect(stats.stored()).toStrictEqual({ "2026-03-09": [1, 0, 10], "2026-03-10": [3, 0, 10] });

    stats.clock.now = new Date(2026, 0, 1, 12, 0, 0);
    stats.act("refresh");
    expect(stats.figures()).toMatchObject({ today: "2026-01-01", streak: 0, nagsToday: 0, nagsTotal: 4 });
    expect(stats.figures().recentDays.map(({ nags }) => nags)).toStrictEqual(Array<number>(CHART_DAYS).fill(0));
  });

  it.each([
    { at: new Date(2026, 2, 10, 23, 59, 0), ms: 61_000 },
    { at: new Date(2026, 2, 10, 23, 59, 59, 999), ms: 1001 },
    { at: new Date(2026, 2, 10, 12, 0, 0), ms: DAY_CHECK_MAX_MS },
    { at: new Date(2026, 11, 31, 23, 30, 0), ms: 30 * 60_000 + 1000 },
  ])("looks at the calendar again $ms ms after $at", ({ at, ms }) => {
    expect(msUntilDayCheck(at)).toBe(ms);
  });
});
