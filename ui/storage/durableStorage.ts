// The page's values, kept twice: in localStorage as always (the engine writes it
// out late, on its own schedule), and in the backend's durable store, which has
// them on disk before it answers. At start the store's copy wins wherever the
// two differ, since it is the one a hard end cannot roll back.

import type { PageBackend } from "../backend/client";
import { STORE_KEY, STORE_VALUE_MAX_BYTES, type StoreLoad } from "../backend/contract";

export type PageStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

/** The first wait before a write the store did not keep is sent again; it doubles up to the last. */
export const STORE_RETRY_MS = [1_000, 2_000, 5_000, 15_000, 60_000] as const;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** `load_store`'s answer, or null when it is not one. */
export function readStoreLoad(answer: unknown): StoreLoad | null {
  if (!isRecord(answer) || typeof answer.found !== "boolean" || !isRecord(answer.values)) return null;
  const values: Record<string, string> = {};
  for (const [key, text] of Object.entries(answer.values)) {
    if (typeof text !== "string") return null;
    values[key] = text;
  }
  return { found: answer.found, values };
}

/** Whether the store keeps this key and text; anything else stays in localStorage only. */
export function isStorable(key: string, text: string | null): boolean {
  if (!STORE_KEY.test(key)) return false;
  // A UTF-16 unit is at most three bytes of UTF-8: most texts need no count.
  return text === null || text.length * 3 <= STORE_VALUE_MAX_BYTES || new TextEncoder().encode(text).length <= STORE_VALUE_MAX_BYTES;
}

export interface StartingPoint {
  /** The values the page starts from. */
  values: Map<string, string>;
  /** What localStorage needs so that it holds them too: a text, or null to remove. */
  localRepairs: Map<string, string | null>;
  /** What the store lacks: all of localStorage on a first start, else the keys only it holds. */
  handOver: Map<string, string>;
}

/**
 * A removed key is kept in the store as an empty text, which every reader of
 * the page's values takes for a missing one: unlike a key the store never had,
 * it also clears a stale copy in localStorage (a pause ended just before a
 * hard end stays ended).
 */
export const REMOVED_TEXT = "";

/**
 * Where the page starts from, given the store's answer (null when there was
 * none) and the `bonko_` values localStorage holds. The store wins for every
 * key it holds; keys only localStorage holds (written before the store kept
 * them, or missing from an older generation) are kept and handed over. Without
 * a good store everything localStorage holds is handed over; without an answer
 * nothing is.
 */
export function startingPoint(load: StoreLoad | null, local: ReadonlyMap<string, string>): StartingPoint {
  const values = new Map(local);
  const localRepairs = new Map<string, string | null>();
  const handOver = new Map<string, string>();
  if (load === null) return { values, localRepairs, handOver };
  for (const [key, text] of local) {
    if ((!load.found || !(key in load.values)) && isStorable(key, text)) handOver.set(key, text);
  }
  if (!load.found) return { values, localRepairs, handOver };
  for (const [key, text] of Object.entries(load.values)) {
    if (text === REMOVED_TEXT) {
      values.delete(key);
      if (local.has(key)) localRepairs.set(key, null);
    } else {
      values.set(key, text);
      if (local.get(key) !== text) localRepairs.set(key, text);
    }
  }
  return { values, localRepairs, handOver };
}

/** Every `bonko_` value localStorage holds; none when it cannot be read. */
export function localValues(local: Storage): Map<string, string> {
  const values = new Map<string, string>();
  try {
    for (let i = 0; i < local.length; i += 1) {
      const key = local.key(i);
      if (key === null || !key.startsWith("bonko_")) continue;
      const text = local.getItem(key);
      if (text !== null) values.set(key, text);
    }
  } catch (err) {
    console.error("Failed to read the page's local storage:", err);
  }
  return values;
}

type Invoke = PageBackend["invoke"];

/**
 * The storage the page's hooks write to. Reads answer from the values in
 * memory; a write goes to localStorage at once and to the store right after,
 * writes made together in one go. One write to the store is out at a time; one
 * it did not keep is sent again with the next change, or after a wait that
 * grows while the store keeps failing, and meanwhile the page goes on.
 */
export class DurableStorage implements PageStorage {
  private readonly values: Map<string, string>;
  private readonly unsent = new Map<string, string | null>();
  private isSending = false;
  private isFlushQueued = false;
  private failures = 0;
  private retryTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly invoke: Invoke,
    private readonly local: PageStorage | null,
    start: StartingPoint,
  ) {
    this.values = start.values;
    for (const [key, text] of start.localRepairs) this.writeLocal(key, text);
    for (const [key, text] of start.handOver) this.unsent.set(key, text);
    if (this.unsent.size > 0) this.queueFlush();
  }

  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }

  setItem(key: string, text: string): void {
    this.writeLocal(key, text);
    if (this.values.get(key) === text) return;
    this.values.set(key, text);
    this.keep(key, text);
  }

  removeItem(key: string): void {
    this.writeLocal(key, null);
    if (!this.values.has(key)) return;
    this.values.delete(key);
    this.keep(key, REMOVED_TEXT);
  }

  /** Whether every change so far is on disk. */
  isKept(): boolean {
    return this.unsent.size === 0 && !this.isSending;
  }

  private writeLocal(key: string, text: string | null): void {
    if (this.local === null) return;
    try {
      if (text === null) this.local.removeItem(key);
      else this.local.setItem(key, text);
    } catch (err) {
      // The store still has it; localStorage is only the engine's copy.
      console.error(`Failed to store ${key} in local storage:`, err);
    }
  }

  private keep(key: string, text: string | null): void {
    if (!isStorable(key, text)) {
      console.error(`${key} is kept in local storage only: the store takes no such value`);
      return;
    }
    this.unsent.set(key, text);
    // A change is a reason to try again at once.
    clearTimeout(this.retryTimer);
    this.retryTimer = undefined;
    this.queueFlush();
  }

  // Writes made in one render (an effect per key) go out as one.
  private queueFlush(): void {
    if (this.isFlushQueued) return;
    this.isFlushQueued = true;
    queueMicrotask(() => {
      this.isFlushQueued = false;
      this.flush();
    });
  }

  private flush(): void {
    if (this.isSending || this.unsent.size === 0 || this.retryTimer !== undefined) return;
    const batch = new Map(this.unsent);
    this.unsent.clear();
    this.isSending = true;
    this.invoke("store_values", { values: Object.fromEntries(batch) }).then(
      () => {
        this.isSending = false;
        if (this.failures > 0) console.info("The store keeps the page's values again");
        this.failures = 0;
        this.flush();
      },
      (err: unknown) => {
        this.isSending = false;
        // Newer texts made meanwhile win over the batch that failed.
        for (const [key, text] of batch) if (!this.unsent.has(key)) this.unsent.set(key, text);
        if (this.failures === 0) console.error("The store did not keep the page's values:", err);
        const wait = STORE_RETRY_MS[Math.min(this.failures, STORE_RETRY_MS.length - 1)];
        this.failures += 1;
        this.retryTimer = setTimeout(() => {
          this.retryTimer = undefined;
          this.flush();
        }, wait);
      },
    );
  }
}

/**
 * The page's storage for this run: the store's values read first (and put back
 * into localStorage where it lost or never had them). Never rejects: without an
 * answer from the store the page starts from localStorage and still sends its
 * changes.
 */
export async function openDurableStorage(invoke: Invoke, local: Storage | null): Promise<DurableStorage> {
  let load: StoreLoad | null = null;
  try {
    load = readStoreLoad(await invoke("load_store"));
    if (load === null) console.error("The store answered no values");
  } catch (err) {
    console.error("Failed to load the store:", err);
  }
  const found = local === null ? new Map<string, string>() : localValues(local);
  return new DurableStorage(invoke, local, startingPoint(load, found));
}
