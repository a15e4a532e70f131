import { useEffect } from "react";

/** Writes `value` under `key` now and whenever it changes. */
export function useStoredText(storage: Pick<Storage, "setItem">, key: string, value: string): void {
  useEffect(() => {
    try {
      storage.setItem(key, value);
    } catch (err) {
      // A full or disabled storage loses the value for the next start only.
      console.error(`Failed to store ${key}:`, err);
    }
  }, [storage, key, value]);
}
