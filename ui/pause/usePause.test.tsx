// @vitest-environment happy-dom
import { act, cleanup, renderHook } from "@testing-library/react";
import { type MockInstance, afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MAX_PAUSE_SECONDS, PAUSE_REQUEST_EVENT } from "../backend/contract";
import { elapse } from "../testing/elapse";
import { fakeBackend } from "../testing/fakeBackend";
import { PAUSE_END_KEY } from "./pauseState";
import { PAUSE_RECHECK_MS, usePause } from "./usePause";
import { PAUSE_SUBSCRIBE_RETRY_MS, usePauseRequests } from "./usePauseRequests";
import { useStatusReport } from "./useStatusReport";

// 2026-04-14 14:30 local time.
const START = new Date(2026, 3, 14, 14, 30).getTime();
const MINUTE = 60_000;
const HOUR = 60 * MINUTE;

let errorLog: MockInstance<typeof console.error>;

beforeEach(() => {
  vi.useFakeTimers({ now: START });
  errorLog = vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** A storage that records what was written to the pause's key. */
function memoryStorage(initial: string | null = null) {
  const items = new Map<string, string>();
  if (initial !== null) items.set(PAUSE_END_KEY, initial);
  return {
    items,
    getItem: vi.fn((key: string) => items.get(key) ?? null),
    setItem: vi.fn((key: string, value: string) => {
      items.set(key, value);
    }),
    removeItem: vi.fn((key: string) => {
      items.delete(key);
    }),
    stored: () => items.get(PAUSE_END_KEY) ?? null,
  };
}

/**
 * The pause as the shell wires it: the hook, the command line's requests and
 * the status report, with the fake timers' clock as the wall clock.
 */
function startPause({ stored = null as string | null, nagsToday = 0, isPageVisible = false } = {}) {
  const storage = memoryStorage(stored);
  const fake = fakeBackend();
  const clock = () => Date.now();
  let renders = 0;
  const hook = renderHook(
    (props: { nagsToday: number; isPageVisible: boolean }) => {
      renders += 1;
      const pause = usePause({ storage, clock, isPageVisible: props.isPageVisible });
      usePauseRequests(fake.backend.listen, pause.applyRequest);
      useStatusReport(fake.backend.invoke, { ...pause, nagsToday: props.nagsToday });
      return pause;
    },
    { initialProps: { nagsToday, isPageVisible } },
  );
  return {
    storage,
    fake,
    hook,
    renders: () => renders,
    state: () => ({ isPaused: hook.result.current.isPaused, pausedUntil: hook.result.current.pausedUntil }),
    reports: () => fake.callsOf("report_status").map((call) => call.args),
    request: (payload: unknown) => {
      act(() => {
        fake.emit(PAUSE_REQUEST_EVENT, payload);
      });
    },
  };
}

/** The wall clock moves by `ms` without any timer running: a sleep, or the clock being set. */
function jumpClock(ms: number) {
  vi.setSystemTime(Date.now() + ms);
}

const WATCHING_STATE = { isPaused: false, pausedUntil: null };

/** A timed pause as it is kept: its end, and when it began. */
const kept = (until: number, since = START) => JSON.stringify({ until, since });

describe("across the shell's renders", () => {
  it("keeps one subscription to the command line and its own callbacks", async () => {
    const pause = startPause();
    await elapse(0);
    const { applyRequest, togglePause } = pause.hook.result.current;
    for (const nagsToday of [1, 2, 3]) pause.hook.rerender({ nagsToday, isPageVisible: false });
    await elapse(0);
    expect(pause.fake.backend.listen).toHaveBeenCalledTimes(1);
    expect(pause.hook.result.current.applyRequest).toBe(applyRequest);
    expect(pause.hook.result.current.togglePause).toBe(togglePause);
  });
});

describe("timed pauses", () => {
  it.each([
    { request: { kind: "for", seconds: 1800 }, until: START + 30 * MINUTE },
    { request: { kind: "for", seconds: 3600 }, until: START + HOUR },
    { request: { kind: "for", seconds: 90 }, until: START + 90_000 },
    { request: { kind: "tomorrow" }, until: new Date(2026, 3, 15, 6, 0).getTime() },
  ])("$request pauses until its end, stores it, and resumes on time", async ({ request, until }) => {
    const pause = startPause();
    await elapse(0);
    pause.request(request);
    expect(pause.state()).toStrictEqual({ isPaused: true, pausedUntil: until });
    expect(pause.storage.stored()).toBe(kept(until));

    await elapse(until - START - 1);
    expect(pause.state()).toStrictEqual({ isPaused: true, pausedUntil: until });
    await elapse(1);
    expect(pause.state()).toStrictEqual(WATCHING_STATE);
    expect(pause.storage.stored()).toBeNull();
  });

  it("is replaced by a later request, by a pause without an end, and ended by a resume", async () => {
    const pause = startPause();
    await elapse(0);
    pause.request({ kind: "for", seconds: 1800 });
    pause.request({ kind: "for", seconds: 7200 });
    expect(pause.state()).toStrictEqual({ isPaused: true, pausedUntil: START + 2 * HOUR });
    expect(pause.storage.stored()).toBe(kept(START + 2 * HOUR));

    // "Resume Guard" ends a timed pause like any other.
    act(() => {
      pause.hook.result.current.togglePause();
    });
    expect(pause.state()).toStrictEqual(WATCHING_STATE);
    expect(pause.storage.stored()).toBeNull();

    // "Pause Session": no end, nothing kept.
    act(() => {
      pause.hook.result.current.togglePause();
    });
    expect(pause.state()).toStrictEqual({ isPaused: true, pausedUntil: null });
    expect(pause.storage.stored()).toBeNull();
    await elapse(8 * 24 * HOUR);
    expect(pause.state()).toStrictEqual({ isPaused: true, pausedUntil: null });

    pause.request({ kind: "tomorrow" });
    expect(pause.state().pausedUntil).toBe(new Date(2026, 3, 23, 6, 0).getTime());
    pause.request({ kind: "resume" });
    expect(pause.state()).toStrictEqual(WATCHING_STATE);
    expect(pause.storage.stored()).toBeNull();
  });
});

describe("the end is a wall-clock moment", () => {
  it("resumes at the next check after the clock jumps past the end (a sleep)", async () => {
    const pause = startPause();
    await elapse(0);
    pause.request({ kind: "for", seconds: 3600 });
    await elapse(10 * MINUTE);
    jumpClock(3 * HOUR);
    expect(pause.state().isPaused).toBe(true);
    await elapse(PAUSE_RECHECK_MS);
    expect(pause.state()).toStrictEqual(WATCHING_STATE);
    expect(pause.storage.stored()).toBeNull();
  });

  it("resumes at once when the page is shown after a sleep", async () => {
    const pause = startPause({ isPageVisible: false });
    await elapse(0);
    pause.request({ kind: "for", seconds: 1800 });
    jumpClock(HOUR);
    pause.hook.rerender({ nagsToday: 0, isPageVisible: true });
    await elapse(0);
    expect(pause.state()).toStrictEqual(WATCHING_STATE);
  });

  it("resumes on time when the clock was set forward: never later than it said", async () => {
    const pause = startPause();
    await elapse(0);
    pause.request({ kind: "for", seconds: 1800 });
    await elapse(10 * MINUTE);
    jumpClock(10 * MINUTE);
    await elapse(10 * MINUTE - 1);
    expect(pause.state()).toStrictEqual({ isPaused: true, pausedUntil: START + 30 * MINUTE });
    await elapse(1);
    expect(pause.state()).toStrictEqual(WATCHING_STATE);
  });
  it("while paused, looks at the clock once a minute and draws nothing until the end", async () => {
    const pause = startPause();
    await elapse(0);
    expect(vi.getTimerCount()).toBe(0);
    pause.request({ kind: "for", seconds: 3600 });
    await elapse(0);
    const rendersPaused = pause.renders();
    expect(vi.getTimerCount()).toBe(1);
    await elapse(59 * MINUTE);
    expect(pause.renders()).toBe(rendersPaused);
    expect(vi.getTimerCount()).toBe(1);
    await elapse(MINUTE);
    expect(pause.state()).toStrictEqual(WATCHING_STATE);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("a clock set back keeps what is left of the pause", () => {
  const DAY = 24 * HOUR;
  const TOMORROW = new Date(2026, 3, 15, 6, 0).getTime();
  it.each([
    { why: "30 minutes, set back two hours", request: { kind: "for", seconds: 1800 }, by: -2 * HOUR, lasts: 30 * MINUTE },
    { why: "30 minutes, set back a day", request: { kind: "for", seconds: 1800 }, by: -DAY, lasts: 30 * MINUTE },
    { why: "30 minutes, set back beyond any pause", request: { kind: "for", seconds: 1800 }, by: -8 * DAY, lasts: 30 * MINUTE },
    { why: "an hour, set back a minute", request: { kind: "for", seconds: 3600 }, by: -MINUTE, lasts: HOUR },
    { why: "until tomorrow, set back a day", request: { kind: "tomorrow" }, by: -DAY, lasts: TOMORROW - START },
    { why: "until tomorrow, set back three hours", request: { kind: "tomorrow" }, by: -3 * HOUR, lasts: TOMORROW - START },
  ])("$why: it lasts what was chosen, and its moved end is shown, kept and reported", async ({ request, by, lasts }) => {
    const pause = startPause();
    await elapse(0);
    pause.request(request);
    await elapse(10 * MINUTE);
    jumpClock(by);
    // Seen at the next look at the clock, a minute at most later.
    await elapse(PAUSE_RECHECK_MS);
    const movedEnd = START + lasts + by;
    expect(pause.state()).toStrictEqual({ isPaused: true, pausedUntil: movedEnd });
    expect(pause.storage.stored()).toBe(kept(movedEnd, START + by));
    expect(pause.reports().at(-1)).toStrictEqual({ isPaused: true, pausedUntil: movedEnd, nagsToday: 0 });

    await elapse(lasts - 10 * MINUTE - PAUSE_RECHECK_MS - 1);
    expect(pause.state().isPaused).toBe(true);
    await elapse(1);
    expect(pause.state()).toStrictEqual(WATCHING_STATE);
    expect(pause.storage.stored()).toBeNull();
  });

  it("is seen at once when the page is shown", async () => {
    const pause = startPause({ isPageVisible: false });
    await elapse(0);
    pause.request({ kind: "for", seconds: 1800 });
    await elapse(MINUTE);
    jumpClock(-DAY);
    pause.hook.rerender({ nagsToday: 0, isPageVisible: true });
    await elapse(0);
    expect(pause.state()).toStrictEqual({ isPaused: true, pausedUntil: START + 30 * MINUTE - DAY });
  });

  it("a restart with the clock before the pause began lasts its length from then at most", async () => {
    // Taken at START for 30 minutes; the clock then set back a day, and the program started again.
    vi.setSystemTime(START - DAY);
    const pause = startPause({ stored: kept(START + 30 * MINUTE) });
    expect(pause.state()).toStrictEqual({ isPaused: true, pausedUntil: START - DAY + 30 * MINUTE });
    await elapse(0);
    expect(pause.storage.stored()).toBe(kept(START - DAY + 30 * MINUTE, START - DAY));
    await elapse(30 * MINUTE - 1);
    expect(pause.state().isPaused).toBe(true);
    await elapse(1);
    expect(pause.state()).toStrictEqual(WATCHING_STATE);
  });
});

describe("at start", () => {
  it("an end kept alone (as earlier versions did) pauses until then, and the pause ends on time", async () => {
    const until = START + 20 * MINUTE;
    const pause = startPause({ stored: String(until) });
    expect(pause.state()).toStrictEqual({ isPaused: true, pausedUntil: until });
    // Kept again with its beginning, which is now as far as anyone can tell.
    expect(pause.storage.stored()).toBe(kept(until, START));
    await elapse(20 * MINUTE);
    expect(pause.state()).toStrictEqual(WATCHING_STATE);
    expect(pause.storage.stored()).toBeNull();
  });

  it.each([
    { what: "an overdue end", stored: String(START - MINUTE) },
    { what: "an end at this very moment", stored: String(START) },
    { what: "an end further off than any pause", stored: String(START + MAX_PAUSE_SECONDS * 1000 + 1) },
    { what: "text", stored: "tomorrow" },
    { what: "an empty value", stored: "" },
    { what: "a negative number", stored: "-1" },
    { what: "a fraction", stored: `${START + MINUTE}.25` },
  ])("$what: watching from the first moment, and the value removed", ({ stored }) => {
    const pause = startPause({ stored });
    expect(pause.state()).toStrictEqual(WATCHING_STATE);
    expect(pause.storage.stored()).toBeNull();
    expect(pause.reports()).toStrictEqual([{ isPaused: false, pausedUntil: null, nagsToday: 0 }]);
  });

  it("a storage that cannot be read or written leaves the page watching, with a line for each", () => {
    const storage = {
      getItem: vi.fn(() => {
        throw new Error("storage disabled");
      }),
      setItem: vi.fn(),
      removeItem: vi.fn(() => {
        throw new Error("storage disabled");
      }),
    };
    const { result } = renderHook(() => usePause({ storage, isPageVisible: true }));
    expect(result.current.isPaused).toBe(false);
    expect(errorLog.mock.calls.map(([message]: unknown[]) => message)).toStrictEqual([
      `Failed to read ${PAUSE_END_KEY}:`,
      `Failed to store ${PAUSE_END_KEY}:`,
    ]);
  });
});

describe("pause requests from the command line", () => {
  it.each([
    { what: "an unknown kind", payload: { kind: "snooze" } },
    { what: "zero seconds", payload: { kind: "for", seconds: 0 } },
    { what: "negative seconds", payload: { kind: "for", seconds: -300 } },
    { what: "a fraction", payload: { kind: "for", seconds: 0.5 } },
    { what: "more than a week", payload: { kind: "for", seconds: MAX_PAUSE_SECONDS + 1 } },
    { what: "an extra field", payload: { kind: "resume", force: true } },
    { what: "no payload", payload: null },
  ])("ignore $what with one line, whatever the pause", async ({ payload }) => {
    const pause = startPause();
    await elapse(0);
    pause.request({ kind: "for", seconds: 1800 });
    const before = pause.state();
    pause.request(payload);
    expect(pause.state()).toStrictEqual(before);
    expect(errorLog).toHaveBeenCalledExactlyOnceWith("Ignored a malformed pause request:", JSON.stringify(payload));
    expect(pause.storage.stored()).toBe(kept(START + 30 * MINUTE));
  });

  it("are listened for once, however often the page draws", async () => {
    const pause = startPause();
    await elapse(0);
    for (let nagsToday = 1; nagsToday <= 5; nagsToday += 1) {
      pause.hook.rerender({ nagsToday, isPageVisible: false });
      await elapse(0);
    }
    expect(pause.renders()).toBeGreaterThan(5);
    // A new subscription for each drawing would leave moments with none, and a
    // request sent in one would be lost.
    expect(pause.fake.listen.mock.calls.filter(([event]) => event === PAUSE_REQUEST_EVENT)).toHaveLength(1);
  });

  it("are heard once the subscription succeeds after failing", async () => {
    const fake = fakeBackend();
    fake.failNextSubscriptions(1, PAUSE_REQUEST_EVENT);
    const storage = memoryStorage();
    const { result } = renderHook(() => {
      const state = usePause({ storage, isPageVisible: true });
      usePauseRequests(fake.backend.listen, state.applyRequest);
      return state;
    });
    await elapse(0);
    expect(errorLog).toHaveBeenCalledWith("Failed to subscribe to pause requests:", expect.any(Error));
    act(() => {
      fake.emit(PAUSE_REQUEST_EVENT, { kind: "tomorrow" });
    });
    expect(result.current.isPaused).toBe(false);
    await elapse(PAUSE_SUBSCRIBE_RETRY_MS);
    act(() => {
      fake.emit(PAUSE_REQUEST_EVENT, { kind: "tomorrow" });
    });
    expect(result.current.pausedUntil).toBe(new Date(2026, 3, 15, 6, 0).getTime());
  });
});

describe("the status report", () => {
  it("goes out at start and at each change, never on a timer", async () => {
    const pause = startPause({ nagsToday: 3 });
    await elapse(10 * MINUTE);
    expect(pause.reports()).toStrictEqual([{ isPaused: false, pausedUntil: null, nagsToday: 3 }]);

    pause.hook.rerender({ nagsToday: 4, isPageVisible: false });
    pause.request({ kind: "for", seconds: 1800 });
    await elapse(29 * MINUTE);
    pause.request({ kind: "resume" });
    act(() => {
      pause.hook.result.current.togglePause();
    });
    await elapse(10 * MINUTE);
    expect(pause.reports()).toStrictEqual([
      { isPaused: false, pausedUntil: null, nagsToday: 3 },
      { isPaused: false, pausedUntil: null, nagsToday: 4 },
      { isPaused: true, pausedUntil: START + 10 * MINUTE + 30 * MINUTE, nagsToday: 4 },
      { isPaused: false, pausedUntil: null, nagsToday: 4 },
      { isPaused: true, pausedUntil: null, nagsToday: 4 },
    ]);
  });

  it("goes out when a timed pause ends by itself", async () => {
    const pause = startPause();
    await elapse(0);
    pause.request({ kind: "for", seconds: 60 });
    await elapse(MINUTE);
    expect(pause.reports().at(-1)).toStrictEqual({ isPaused: false, pausedUntil: null, nagsToday: 0 });
    expect(pause.reports()).toHaveLength(3);
  });

  it("that fails is logged and changes nothing", async () => {
    const pause = startPause();
    pause.fake.answers.other = new Error("unknown command: report_status");
    pause.request({ kind: "for", seconds: 1800 });
    await elapse(0);
    expect(errorLog).toHaveBeenCalledWith("Failed to report the page's status:", pause.fake.answers.other);
    expect(pause.state()).toStrictEqual({ isPaused: true, pausedUntil: START + 30 * MINUTE });
  });
});
