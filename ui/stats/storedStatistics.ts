import { type DayHistory, parseHistory, parseNagsTotal } from "./dayHistory";

// The statistics the page keeps across restarts, beside its preferences and in
// the same text style.
export const STATISTICS_KEYS = {
  /** The per-day history, `serializeHistory`'s JSON text. */
  history: "bonko_history",
  /** A history text that could not be read whole, kept as found. */
  damagedHistory: "bonko_history_damaged",
  /** Every nag made, as decimal digits. */
  nagsTotal: "bonko_nags_total",
} as const;

export interface StoredStatistics {
  history: DayHistory;
  nagsTotal: number;
  /** The stored history text when it was damaged, to be kept aside before it is overwritten. */
  damagedText: string | null;
}

export function readStoredStatistics(storage: Pick<Storage, "getItem">): StoredStatistics {
  const text = storage.getItem(STATISTICS_KEYS.history);
  const { history, isDamaged } = parseHistory(text);
  return {
    history,
    nagsTotal: parseNagsTotal(storage.getItem(STATISTICS_KEYS.nagsTotal), history),
    damagedText: isDamaged ? text : null,
  };
}

/**
 * Keeps a damaged history text under its own key, so that the next write of
 * the history destroys nothing the user had. The first damaged text found
 * stays: a later one can only hold what the page wrote since.
 */
export function keepDamagedHistory(storage: Pick<Storage, "getItem" | "setItem">, text: string): void {
  const kept = storage.getItem(STATISTICS_KEYS.damagedHistory);
  if (kept !== null && kept !== "") return;
  writeText(storage, STATISTICS_KEYS.damagedHistory, text);
}

export function writeText(storage: Pick<Storage, "setItem">, key: string, value: string): void {
  try {
    storage.setItem(key, value);
  } catch (err) {
    // A full or disabled storage loses the value for the next start only.
    console.error(`Failed to store ${key}:`, err);
  }
}
