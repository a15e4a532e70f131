// @vitest-environment happy-dom
import { type MockInstance, afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeBackend } from "../testing/fakeBackend";
import { STORE_RETRY_MS, isStorable, openDurableStorage, readStoreLoad, startingPoint } from "./durableStorage";

let errorLog: MockInstance<typeof console.error>;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  errorLog = vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "info").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const localItems = () => Object.fromEntries(Object.entries(localStorage).filter(([key]) => key.startsWith("bonko_")));

async function open(fake: ReturnType<typeof fakeBackend>) {
  const storage = await openDurableStorage(fake.backend.invoke, localStorage);
  await vi.advanceTimersByTimeAsync(0);
  return storage;
}

describe("startingPoint", () => {
  const local = new Map([
    ["bonko_theme", "dark"],
    ["bonko_paused_until", "1800000000000"],
    ["bonko_history_damaged", "{torn"],
    ["bonko_slaps", "4"],
  ]);

  it("takes the store's values and removals, and hands over what only localStorage holds", () => {
    const load = {
      found: true,
      values: { bonko_theme: "light", bonko_idle_threshold: "10", bonko_slaps: "4", bonko_paused_until: "" },
    };
    const start = startingPoint(load, local);
    expect(Object.fromEntries(start.values)).toStrictEqual({
      bonko_theme: "light",
      bonko_idle_threshold: "10",
      bonko_slaps: "4",
      bonko_history_damaged: "{torn",
    });
    expect(Object.fromEntries(start.localRepairs)).toStrictEqual({
      bonko_theme: "light",
      bonko_idle_threshold: "10",
      bonko_paused_until: null,
    });
    expect(Object.fromEntries(start.handOver)).toStrictEqual({ bonko_history_damaged: "{torn" });
  });

  it("hands over all of localStorage when the store has no good copy, and nothing without an answer", () => {
    const first = startingPoint({ found: false, values: {} }, local);
    expect(first.handOver).toStrictEqual(local);
    expect(first.values).toStrictEqual(local);
    expect(first.localRepairs.size).toBe(0);

    const none = startingPoint(null, local);
    expect(none.values).toStrictEqual(local);
    expect(none.handOver.size + none.localRepairs.size).toBe(0);
  });
});

describe("readStoreLoad and isStorable", () => {
  it.each([null, [], { found: true }, { found: "yes", values: {} }, { found: true, values: { bonko_a: 1 } }])(
    "refuses %j",
    (answer) => {
      expect(readStoreLoad(answer)).toBeNull();
    },
  );

  it("keeps only what the store takes", () => {
    expect(isStorable("bonko_theme", "dark")).toBe(true);
    expect(isStorable("bonko_theme", null)).toBe(true);
    expect(isStorable("theme", "dark")).toBe(false);
    expect(isStorable("bonko_Theme", "dark")).toBe(false);
    expect(isStorable("bonko_history", "é".repeat(600_000))).toBe(false);
    expect(isStorable("bonko_history", "e".repeat(600_000))).toBe(true);
  });
});

describe("DurableStorage", () => {
  it("on a first start hands localStorage's values to the store in one write", async () => {
    localStorage.setItem("bonko_theme", "light");
    localStorage.setItem("bonko_idle_threshold", "10");
    localStorage.setItem("other", "not ours");
    const fake = fakeBackend();
    fake.store.found = false;
    const storage = await open(fake);
    expect(fake.callsOf("store_values")).toStrictEqual([
      { cmd: "store_values", args: { values: { bonko_theme: "light", bonko_idle_threshold: "10" } } },
    ]);
    expect(fake.store.values).toStrictEqual({ bonko_theme: "light", bonko_idle_threshold: "10" });
    expect(storage.isKept()).toBe(true);
  });

  it("fills a lost or stale localStorage from the store and reads the store's values", async () => {
    localStorage.setItem("bonko_theme", "dark");
    localStorage.setItem("bonko_paused_until", "1800000000000");
    const fake = fakeBackend();
    fake.store.values = { bonko_theme: "light", bonko_idle_threshold: "10", bonko_paused_until: "" };
    const storage = await open(fake);
    expect(localItems()).toStrictEqual({ bonko_theme: "light", bonko_idle_threshold: "10" });
    expect(storage.getItem("bonko_idle_threshold")).toBe("10");
    expect(storage.getItem("bonko_paused_until")).toBeNull();
    expect(fake.callsOf("store_values")).toHaveLength(0);
  });

  it("sends the writes of one go as one, and no write that changes nothing", async () => {
    const fake = fakeBackend();
    fake.store.values = { bonko_theme: "dark" };
    const storage = await open(fake);
    storage.setItem("bonko_theme", "dark");
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf("store_values")).toHaveLength(0);

    storage.setItem("bonko_theme", "light");
    storage.setItem("bonko_idle_threshold", "30");
    storage.setItem("bonko_idle_threshold", "10");
    storage.removeItem("bonko_paused_until");
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf("store_values").map((call) => call.args)).toStrictEqual([
      { values: { bonko_theme: "light", bonko_idle_threshold: "10" } },
    ]);
    expect(localItems()).toStrictEqual({ bonko_theme: "light", bonko_idle_threshold: "10" });

    storage.setItem("bonko_paused_until", "1800000000000");
    storage.removeItem("bonko_paused_until");
    storage.removeItem("bonko_paused_until");
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf("store_values").at(-1)?.args).toStrictEqual({ values: { bonko_paused_until: "" } });
    expect(storage.getItem("bonko_paused_until")).toBeNull();
  });

  it("keeps sending a write the store did not keep, newest texts first, and the page goes on", async () => {
    const fake = fakeBackend();
    const storage = await open(fake);
    fake.store.writeError = new Error("Not kept: cannot write store.json.new: No space left on device");
    storage.setItem("bonko_slaps", "1");
    await vi.advanceTimersByTimeAsync(0);
    expect(storage.getItem("bonko_slaps")).toBe("1");
    expect(storage.isKept()).toBe(false);

    // The back-off: nothing until the first wait is over.
    await vi.advanceTimersByTimeAsync(STORE_RETRY_MS[0] - 1);
    expect(fake.callsOf("store_values")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.callsOf("store_values")).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(STORE_RETRY_MS[1]);
    expect(fake.callsOf("store_values")).toHaveLength(3);

    // A change goes out at once, with what is still owed.
    storage.setItem("bonko_theme", "light");
    storage.setItem("bonko_slaps", "2");
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf("store_values").at(-1)?.args).toStrictEqual({
      values: { bonko_slaps: "2", bonko_theme: "light" },
    });

    fake.store.writeError = null;
    await vi.advanceTimersByTimeAsync(STORE_RETRY_MS[3]);
    expect(fake.store.values).toStrictEqual({ bonko_slaps: "2", bonko_theme: "light" });
    expect(storage.isKept()).toBe(true);
    // One line for the whole episode.
    expect(errorLog.mock.calls.filter(([line]) => String(line).startsWith("The store did not keep"))).toHaveLength(
      1,
    );
  });

  it("one write is out at a time; what changes meanwhile follows it", async () => {
    const fake = fakeBackend();
    const storage = await open(fake);
    storage.setItem("bonko_slaps", "1");
    await Promise.resolve();
    storage.setItem("bonko_slaps", "2");
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf("store_values").map((call) => call.args)).toStrictEqual([
      { values: { bonko_slaps: "1" } },
      { values: { bonko_slaps: "2" } },
    ]);
  });

  it("without an answer from the store starts from localStorage and still sends changes", async () => {
    localStorage.setItem("bonko_theme", "light");
    const fake = fakeBackend();
    fake.store.loadError = new Error("Cannot load the store: cannot read store.json: Permission denied");
    const storage = await open(fake);
    expect(storage.getItem("bonko_theme")).toBe("light");
    expect(fake.callsOf("store_values")).toHaveLength(0);
    expect(errorLog).toHaveBeenCalledWith("Failed to load the store:", fake.store.loadError);
    storage.setItem("bonko_idle_threshold", "10");
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf("store_values").map((call) => call.args)).toStrictEqual([
      { values: { bonko_idle_threshold: "10" } },
    ]);
  });

  it("a failing localStorage costs the store nothing", async () => {
    const fake = fakeBackend();
    const storage = await open(fake);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    storage.setItem("bonko_theme", "light");
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.store.values).toStrictEqual({ bonko_theme: "light" });
    expect(storage.getItem("bonko_theme")).toBe("light");
  });
});
