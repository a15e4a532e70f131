import { MAX_PAUSE_SECONDS, type PauseRequest } from "../backend/contract";

const hasExactly = (value: object, keys: string[]): boolean => {
  const own = Object.keys(value);
  return own.length === keys.length && keys.every((key) => own.includes(key));
};

/**
 * Reads a `pause_request` payload strictly: a request the page does not
 * understand in every detail changes nothing, so anything unexpected (another
 * kind, a fraction, a number out of range, an extra field) answers null.
 */
export function readPauseRequest(payload: unknown): PauseRequest | null {
  if (typeof payload !== "object" || payload === null || Array.isArray(payload)) return null;
  if (!("kind" in payload)) return null;
  switch (payload.kind) {
    case "for": {
      if (!hasExactly(payload, ["kind", "seconds"]) || !("seconds" in payload)) return null;
      const { seconds } = payload;
      if (typeof seconds !== "number" || !Number.isInteger(seconds)) return null;
      if (seconds < 1 || seconds > MAX_PAUSE_SECONDS) return null;
      return { kind: "for", seconds };
    }
    case "tomorrow":
    case "resume":
      return hasExactly(payload, ["kind"]) ? { kind: payload.kind } : null;
    default:
      return null;
  }
}
