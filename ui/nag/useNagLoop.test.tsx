// @vitest-environment happy-dom
import { act, renderHook } from "@testing-library/react";
import { type MockInstance, afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeBackend } from "../testing/fakeBackend";
import { type NagLoopInputs, POLL_INTERVAL_MS, useNagLoop } from "./useNagLoop";

type Does = "active" | "nothing" | "nag" | "clear" | "stop";

/** One poll: the idle time read and the loop's values after it. */
interface Row {
  q: number;
  last: number;
  playing: boolean;
  nags: number;
  focus: number;
  does: Does;
}

const row = (q: number, last: number, playing: boolean, nags: number, focus: number, does: Does): Row => ({
  q,
  last,
  playing,
  nags,
  focus,
  does,
});

/** The requests a poll makes besides reading the idle time. */
const extraRequests: Record<Does, string[]> = {
  active: [],
  nothing: [],
  nag: ["play_sound"],
  clear: [],
  stop: ["stop_sound"],
};

let errorLog: MockInstance<typeof console.error>;

beforeEach(() => {
  vi.useFakeTimers();
  errorLog = vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function startLoop(overrides: Partial<Omit<NagLoopInputs, "backend">> = {}) {
  const fake = fakeBackend();
  const initialProps: NagLoopInputs = {
    backend: fake.backend,
    idleThreshold: 10,
    isRepeatEnabled: true,
    isPaused: false,
    soundFile: "bonkooo.mp3",
    isPageVisible: true,
    ...overrides,
  };
  const hook = renderHook((props: NagLoopInputs) => useNagLoop(props), { initialProps });
  let props = initialProps;
  return {
    fake,
    hook,
    /** Lets one timer period pass with `q` as the idle time the backend reports. */
    async poll(q: number | Error) {
      fake.answers.idle = q;
      fake.clearCalls();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
      });
    },
    async change(next: Partial<Omit<NagLoopInputs, "backend">>) {
      props = { ...props, ...next };
      await act(async () => {
        hook.rerender(props);
        await Promise.resolve();
      });
    },
    state: () => hook.result.current,
  };
}

async function playTable(rows: Row[], options: Partial<Omit<NagLoopInputs, "backend">>) {
  const loop = startLoop(options);
  for (const [index, expected] of rows.entries()) {
    await loop.poll(expected.q);
    const { lastNagIdle, isPlaying, nags, focusTime, idleSeconds } = loop.state();
    expect({ row: index, q: idleSeconds, last: lastNagIdle, playing: isPlaying, nags, focus: focusTime }).toStrictEqual({
      row: index,
      q: expected.q,
      last: expected.last,
      playing: expected.playing,
      nags: expected.nags,
      focus: expected.focus,
    });
    expect(loop.fake.commands(), `requests at row ${index}`).toStrictEqual([
      "get_idle_time",
      ...extraRequests[expected.does],
    ]);
  }
  return loop;
}

describe("worked examples, threshold 10 s", () => {
  it("repeat mode on nags at every new multiple", async () => {
    const loop = await playTable(
      [
        row(0, -1, false, 0, 1, "active"),
        row(1, -1, false, 0, 1, "nothing"),
        row(9, -1, false, 0, 1, "nothing"),
        row(10, 10, true, 1, 1, "nag"),
        row(11, 10, false, 1, 1, "clear"),
        row(19, 10, false, 1, 1, "nothing"),
        row(20, 20, true, 2, 1, "nag"),
        row(21, 20, false, 2, 1, "clear"),
        row(30, 30, true, 3, 1, "nag"),
        row(31, 30, false, 3, 1, "clear"),
        row(0, -1, false, 3, 2, "active"),
        row(10, 10, true, 4, 2, "nag"),
      ],
      { isRepeatEnabled: true },
    );
    expect(loop.fake.callsOf("play_sound")).toStrictEqual([{ cmd: "play_sound", args: { name: "bonkooo.mp3", nag: true } }]);
  });

  it("repeat mode off nags once per idle period", async () => {
    await playTable(
      [
        row(0, -1, false, 0, 1, "active"),
        row(1, -1, false, 0, 1, "nothing"),
        row(9, -1, false, 0, 1, "nothing"),
        row(10, 10, true, 1, 1, "nag"),
        row(11, 10, false, 1, 1, "clear"),
        row(19, 10, false, 1, 1, "nothing"),
        row(20, 10, false, 1, 1, "nothing"),
        row(21, 10, false, 1, 1, "nothing"),
        row(30, 10, false, 1, 1, "nothing"),
        row(31, 10, false, 1, 1, "nothing"),
        row(0, -1, false, 1, 2, "active"),
        row(10, 10, true, 2, 2, "nag"),
      ],
      { isRepeatEnabled: false },
    );
  });

  it.each([true, false])("the user back right after a nag stops the sound (repeat %s)", async (isRepeatEnabled) => {
    await playTable(
      [
        row(9, -1, false, 0, 0, "nothing"),
        row(10, 10, true, 1, 0, "nag"),
        row(0, -1, false, 1, 1, "stop"),
        row(1, -1, false, 1, 1, "nothing"),
      ],
      { isRepeatEnabled },
    );
  });
});

describe("thresholds", () => {
  it("1 s nags at the first poll of 1 s, then never clears the flag; the next active poll stops", async () => {
    await playTable(
      [
        row(1, 1, true, 1, 0, "nag"),
        row(2, 1, true, 1, 0, "nothing"),
        row(3, 1, true, 1, 0, "nothing"),
        row(0, -1, false, 1, 1, "stop"),
      ],
      { idleThreshold: 1, isRepeatEnabled: true },
    );
  });

  it("2 s with repeat nags at 2, 4, 6 and clears the flag at 3, 5", async () => {
    await playTable(
      [
        row(1, -1, false, 0, 0, "nothing"),
        row(2, 2, true, 1, 0, "nag"),
        row(3, 2, false, 1, 0, "clear"),
        row(4, 4, true, 2, 0, "nag"),
        row(5, 4, false, 2, 0, "clear"),
        row(6, 6, true, 3, 0, "nag"),
      ],
      { idleThreshold: 2, isRepeatEnabled: true },
    );
  });

  it.each([true, false])("0 s nags once per idle period at the first poll of 1 s or more (repeat %s)", async (isRepeatEnabled) => {
    await playTable(
      [
        row(0, -1, false, 0, 1, "active"),
        row(1, 1, true, 1, 1, "nag"),
        row(2, 1, false, 1, 1, "clear"),
        row(3, 1, false, 1, 1, "nothing"),
        row(0, -1, false, 1, 2, "active"),
        row(4, 4, true, 2, 2, "nag"),
      ],
      { idleThreshold: 0, isRepeatEnabled },
    );
  });

  it("a negative threshold with repeat on never nags", async () => {
    await playTable(
      [
        row(1, -1, false, 0, 0, "nothing"),
        row(5, -1, false, 0, 0, "nothing"),
        row(10, -1, false, 0, 0, "nothing"),
        row(600, -1, false, 0, 0, "nothing"),
      ],
      { idleThreshold: -5, isRepeatEnabled: true },
    );
  });

  it("a negative threshold with repeat off nags once per idle period", async () => {
    await playTable(
      [
        row(1, 1, true, 1, 0, "nag"),
        row(2, 1, false, 1, 0, "clear"),
        row(7, 1, false, 1, 0, "nothing"),
        row(0, -1, false, 1, 1, "active"),
        row(3, 3, true, 2, 1, "nag"),
      ],
      { idleThreshold: -5, isRepeatEnabled: false },
    );
  });

  it("a poll that skips a second nags once for the multiple it passed", async () => {
    await playTable(
      [
        row(9, -1, false, 0, 0, "nothing"),
        row(11, 11, true, 1, 0, "nag"),
        row(12, 11, false, 1, 0, "clear"),
        row(19, 11, false, 1, 0, "nothing"),
        row(20, 20, true, 2, 0, "nag"),
      ],
      { isRepeatEnabled: true },
    );
  });
});

describe("nags held by the backend (Do Not Disturb, outside the working hours)", () => {
  const held = { quiet: "dnd", quietUntil: null, nagsHeld: true } as const;
  const free = { quiet: null, quietUntil: null, nagsHeld: false } as const;

  it.each([true, false])("counts on without a nag, and nags at once when the hold ends (repeat %s)", async (repeat) => {
    const loop = startLoop({ isRepeatEnabled: repeat });
    await loop.poll(10);
    await loop.poll(11);
    expect(loop.state()).toMatchObject({ nags: 1, lastNagIdle: 10, isPlaying: false });

    loop.fake.answers.quiet = held;
    for (const q of [12, 20, 25]) {
      await loop.poll(q);
      expect(loop.fake.commands(), `at ${String(q)} s`).toStrictEqual(["get_idle_time"]);
      expect(loop.state()).toMatchObject({ idleSeconds: q, nags: 1, lastNagIdle: -1 });
    }
    expect(loop.state().quiet).toStrictEqual({ reason: "dnd", until: null });

    // Nothing was reset: the first poll after the hold nags at once, not at 30 s.
    loop.fake.answers.quiet = free;
    await loop.poll(26);
    expect(loop.fake.commands()).toStrictEqual(["get_idle_time", "play_sound"]);
    expect(loop.state()).toMatchObject({ idleSeconds: 26, nags: 2, lastNagIdle: 26, isPlaying: true });
    expect(loop.state().quiet).toStrictEqual({ reason: null, until: null });
  });

  it("lets a user who comes back be counted, and clears the playing flag as usual", async () => {
    const loop = startLoop();
    await loop.poll(10);
    loop.fake.answers.quiet = { quiet: "hours", quietUntil: "09:00", nagsHeld: true };
    await loop.poll(11);
    expect(loop.state()).toMatchObject({ isPlaying: false, nags: 1 });
    await loop.poll(0);
    expect(loop.state()).toMatchObject({ focusTime: 1, lastNagIdle: -1 });
    expect(loop.state().quiet).toStrictEqual({ reason: "hours", until: "09:00" });
  });

  it("forgets the reason while paused, and hears it again after", async () => {
    const loop = startLoop();
    loop.fake.answers.quiet = { quiet: "call", quietUntil: null, nagsHeld: false };
    await loop.poll(0);
    expect(loop.state().quiet.reason).toBe("call");
    await loop.change({ isPaused: true });
    await loop.poll(0);
    expect(loop.state().quiet.reason).toBeNull();
    await loop.change({ isPaused: false });
    await loop.poll(0);
    expect(loop.state().quiet.reason).toBe("call");
  });
});

describe("pause", () => {
  it("asks nothing, resets the idle period, and the first poll after resume nags at once", async () => {
    const loop = startLoop({ isRepeatEnabled: false });
    await loop.poll(12);
    await loop.poll(13);
    expect(loop.state()).toMatchObject({ nags: 1, lastNagIdle: 12, isPlaying: false });

    await loop.change({ isPaused: true });
    await loop.poll(14);
    expect(loop.fake.commands()).toStrictEqual([]);
    expect(loop.state()).toMatchObject({ idleSeconds: 0, lastNagIdle: -1, nags: 1, focusTime: 0 });
    await loop.poll(15);
    expect(loop.fake.commands()).toStrictEqual([]);

    await loop.change({ isPaused: false });
    await loop.poll(16);
    expect(loop.fake.commands()).toStrictEqual(["get_idle_time", "play_sound"]);
    expect(loop.state()).toMatchObject({ idleSeconds: 16, lastNagIdle: 16, nags: 2, isPlaying: true });
  });

  it("keeps a set playing flag across the pause; no nag before a poll clears it", async () => {
    const loop = startLoop({ isRepeatEnabled: true });
    await loop.poll(10);
    await loop.change({ isPaused: true });
    await loop.poll(11);
    expect(loop.state()).toMatchObject({ isPlaying: true, lastNagIdle: -1 });
    await loop.change({ isPaused: false });
    await loop.poll(20);
    expect(loop.fake.commands()).toStrictEqual(["get_idle_time"]);
    expect(loop.state()).toMatchObject({ isPlaying: true, nags: 1 });
    await loop.poll(21);
    expect(loop.state()).toMatchObject({ isPlaying: false, nags: 1 });
    await loop.poll(22);
    expect(loop.state()).toMatchObject({ isPlaying: true, nags: 2, lastNagIdle: 22 });
  });
});

describe("a threshold raised after a nag", () => {
  it("with repeat on waits for the next multiple of the new threshold", async () => {
    const loop = startLoop({ isRepeatEnabled: true });
    for (const q of [10, 11, 20, 21, 30]) await loop.poll(q);
    expect(loop.state()).toMatchObject({ nags: 3, lastNagIdle: 30 });
    await loop.change({ idleThreshold: 60 });
    for (const q of [31, 45, 59]) await loop.poll(q);
    expect(loop.state()).toMatchObject({ nags: 3, isPlaying: false });
    await loop.poll(60);
    expect(loop.state()).toMatchObject({ nags: 4, lastNagIdle: 60 });
  });

  it("with repeat off makes no further nag in the idle period", async () => {
    const loop = startLoop({ isRepeatEnabled: false });
    await loop.poll(10);
    await loop.change({ idleThreshold: 60 });
    for (const q of [11, 60, 120]) await loop.poll(q);
    expect(loop.state()).toMatchObject({ nags: 1, lastNagIdle: 10 });
  });
});

describe("failures", () => {
  it("a failing idle request logs each second and changes nothing", async () => {
    const loop = startLoop({ idleThreshold: 1 });
    await loop.poll(7);
    expect(loop.state().idleSeconds).toBe(7);
    await loop.poll(0);
    const failure = new Error("no idle source");
    for (let i = 0; i < 3; i += 1) await loop.poll(failure);
    expect(errorLog.mock.calls).toStrictEqual([
      ["Failed to fetch idle time:", failure],
      ["Failed to fetch idle time:", failure],
      ["Failed to fetch idle time:", failure],
    ]);
    expect(loop.state()).toMatchObject({ idleSeconds: 0, nags: 1, focusTime: 1, lastNagIdle: -1, isPlaying: false });
  });

  it("a refused play counts nothing and is asked again at every poll", async () => {
    const loop = startLoop({ soundFile: "goat.mp3" });
    loop.fake.answers.play = new Error("❌ ERROR: Sound file 'goat.mp3' not found!");
    for (const q of [10, 11, 12]) {
      await loop.poll(q);
      expect(loop.fake.calls).toStrictEqual([
        { cmd: "get_idle_time", args: undefined },
        { cmd: "play_sound", args: { name: "goat.mp3", nag: true } },
      ]);
    }
    expect(errorLog).toHaveBeenCalledTimes(3);
    expect(errorLog).toHaveBeenLastCalledWith("Failed to fetch idle time:", loop.fake.answers.play);
    expect(loop.state()).toMatchObject({ idleSeconds: 12, nags: 0, isPlaying: false, lastNagIdle: -1 });
    await loop.poll(0);
    expect(loop.fake.commands()).toStrictEqual(["get_idle_time"]);
  });

  it("a refused stop keeps the flag and the nag; the next active poll tries again", async () => {
    const loop = startLoop();
    await loop.poll(10);
    loop.fake.answers.stop = new Error("sending on a closed channel");
    await loop.poll(0);
    expect(loop.fake.commands()).toStrictEqual(["get_idle_time", "stop_sound"]);
    expect(errorLog).toHaveBeenCalledWith("Failed to fetch idle time:", loop.fake.answers.stop);
    expect(loop.state()).toMatchObject({ idleSeconds: 0, isPlaying: true, lastNagIdle: 10, focusTime: 0, nags: 1 });
    loop.fake.answers.stop = null;
    await loop.poll(0);
    expect(loop.fake.commands()).toStrictEqual(["get_idle_time", "stop_sound"]);
    expect(loop.state()).toMatchObject({ isPlaying: false, lastNagIdle: -1, focusTime: 1 });
  });
});

describe("the timer", () => {
  it("starts over when a value the decision depends on changes, and not for the counters", async () => {
    const loop = startLoop();
    loop.fake.answers.idle = 3;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1500);
    });
    expect(loop.fake.callsOf("get_idle_time")).toHaveLength(1);
    await loop.change({ idleThreshold: 30 });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(999);
    });
    expect(loop.fake.callsOf("get_idle_time")).toHaveLength(1);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(loop.fake.callsOf("get_idle_time")).toHaveLength(2);
  });
});

describe("a hidden page", () => {
  it("nags as when shown, re-renders only for what changes the loop, and shows its clock when shown again", async () => {
    const loop = startLoop({ isPageVisible: false, idleThreshold: 10 });
    await loop.poll(0);
    await loop.poll(0);
    await loop.poll(0);
    // The hook's answer is made anew at every render: the same object means none.
    const resting = loop.state();
    for (const idle of [1, 5, 9]) {
      await loop.poll(idle);
      expect(loop.state()).toBe(resting);
    }
    expect([resting.idleSeconds, resting.focusTime]).toStrictEqual([0, 0]);
    await loop.poll(10);
    expect(loop.fake.callsOf("play_sound")).toHaveLength(1);
    expect(loop.state().nags).toBe(1);

    loop.fake.clearCalls();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(500);
    });
    await loop.change({ isPageVisible: true });
    expect([loop.state().idleSeconds, loop.state().focusTime]).toStrictEqual([10, 3]);
    // Showing the page did not restart the timer: the next poll is due on time.
    loop.fake.answers.idle = 11;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(500);
    });
    expect(loop.fake.callsOf("get_idle_time")).toHaveLength(1);
    expect(loop.state().idleSeconds).toBe(11);
  });
});

describe("the sound of a nag", () => {
  it("is the file given as the nag falls due, a change taking effect from the next nag", async () => {
    const loop = startLoop({ soundFile: "male.mp3" });
    const played: unknown[] = [];
    for (const q of [10, 15]) {
      await loop.poll(q);
      played.push(...loop.fake.callsOf("play_sound").map((call) => call.args));
    }
    await loop.change({ soundFile: "/home/ana/clip.wav" });
    await loop.poll(20);
    played.push(...loop.fake.callsOf("play_sound").map((call) => call.args));
    expect(played).toStrictEqual([
      { name: "male.mp3", nag: true },
      { name: "/home/ana/clip.wav", nag: true },
    ]);
  });
});

describe("the counting callbacks", () => {
  it("are called exactly as a nag or a focus second is counted, shown or hidden, and never while paused", async () => {
    const onNag = vi.fn();
    const onActivePoll = vi.fn();
    const loop = startLoop({ onNag, onActivePoll, isPageVisible: false, isRepeatEnabled: true });
    const calls = () => [onNag.mock.calls.length, onActivePoll.mock.calls.length];
    for (const q of [0, 0, 5, 10, 11, 20, 21]) await loop.poll(q);
    expect(calls()).toStrictEqual([2, 2]);
    await loop.change({ isPageVisible: true });
    expect([loop.state().nags, loop.state().focusTime]).toStrictEqual([2, 2]);

    // A refused play counts no nag; a refused stop counts no focus.
    loop.fake.answers.play = new Error("no sound");
    await loop.poll(30);
    loop.fake.answers.play = null;
    await loop.poll(30);
    loop.fake.answers.stop = new Error("closed");
    await loop.poll(0);
    expect(calls()).toStrictEqual([3, 2]);
    loop.fake.answers.stop = null;
    await loop.poll(0);
    expect(calls()).toStrictEqual([3, 3]);

    await loop.change({ isPaused: true });
    for (const q of [0, 40]) await loop.poll(q);
    expect(calls()).toStrictEqual([3, 3]);
    expect([loop.state().nags, loop.state().focusTime]).toStrictEqual([3, 3]);
  });

  it("can change without restarting the timer, the next count going to the new ones", async () => {
    const first = vi.fn();
    const second = vi.fn();
    const loop = startLoop({ onActivePoll: first });
    loop.fake.answers.idle = 0;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1500);
    });
    await loop.change({ onActivePoll: second });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(500);
    });
    expect([first.mock.calls.length, second.mock.calls.length]).toStrictEqual([1, 1]);
  });
});

describe("polls in flight", () => {
  /** Lets `ms` of timers run, with whatever React work they cause. */
  const elapse = async (ms: number) => {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ms);
    });
  };
  /** Answers every held call of `cmd`, oldest first, as the backend finally would. */
  const releaseAll = async (fake: ReturnType<typeof fakeBackend>, cmd: "get_idle_time" | "play_sound") => {
    await act(async () => {
      while (fake.heldReplies(cmd) > 0) {
        fake.releaseReply(cmd);
        await vi.advanceTimersByTimeAsync(0);
      }
    });
  };

  it("an idle time slower than a second is asked once: one nag, counted once", async () => {
    const onNag = vi.fn();
    const loop = startLoop({ onNag, idleThreshold: 10 });
    loop.fake.holdReplies("get_idle_time");
    loop.fake.answers.idle = 10;
    await elapse(POLL_INTERVAL_MS);
    loop.fake.answers.idle = 11;
    await elapse(POLL_INTERVAL_MS);
    await elapse(POLL_INTERVAL_MS);
    expect(loop.fake.heldReplies("get_idle_time")).toBe(1);

    await releaseAll(loop.fake, "get_idle_time");
    expect(loop.fake.commands()).toStrictEqual(["get_idle_time", "play_sound"]);
    expect(loop.state()).toMatchObject({ nags: 1, lastNagIdle: 11, isPlaying: true });
    expect(onNag).toHaveBeenCalledTimes(1);

    // The next poll comes a second after the answer, and asks afresh.
    loop.fake.clearCalls();
    await elapse(POLL_INTERVAL_MS - 1);
    expect(loop.fake.commands()).toStrictEqual([]);
    await elapse(1);
    expect(loop.fake.heldReplies("get_idle_time")).toBe(1);
    loop.fake.answers.idle = 12;
    await releaseAll(loop.fake, "get_idle_time");
    expect(loop.state()).toMatchObject({ nags: 1, idleSeconds: 12, isPlaying: false });
  });

  it("a nag whose play is answered just as the next poll falls due is not made again", async () => {
    const onNag = vi.fn();
    const loop = startLoop({ onNag, idleThreshold: 10 });
    loop.fake.holdReplies("play_sound");
    loop.fake.answers.idle = 10;
    await elapse(POLL_INTERVAL_MS);
    expect(loop.fake.heldReplies("play_sound")).toBe(1);
    loop.fake.answers.idle = 11;
    // The answer and the old timer's next turn come before React has rebuilt the timer.
    await act(async () => {
      loop.fake.releaseReply("play_sound");
      await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    });
    await releaseAll(loop.fake, "play_sound");
    expect(loop.fake.callsOf("play_sound")).toHaveLength(1);
    expect(loop.state()).toMatchObject({ nags: 1, lastNagIdle: 10 });
    expect(onNag).toHaveBeenCalledTimes(1);
  });

  it("an answer that comes after the pause began decides nothing", async () => {
    const loop = startLoop({ idleThreshold: 10 });
    loop.fake.holdReplies("get_idle_time");
    loop.fake.answers.idle = 30;
    await elapse(POLL_INTERVAL_MS);
    await loop.change({ isPaused: true });
    await releaseAll(loop.fake, "get_idle_time");
    await elapse(POLL_INTERVAL_MS);
    expect(loop.fake.commands()).toStrictEqual(["get_idle_time"]);
    expect(loop.state()).toMatchObject({ nags: 0, idleSeconds: 0, isPlaying: false });
  });
});
