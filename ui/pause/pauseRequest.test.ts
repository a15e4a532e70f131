import { describe, expect, it } from "vitest";
import { MAX_PAUSE_SECONDS } from "../backend/contract";
import { readPauseRequest } from "./pauseRequest";

describe("readPauseRequest", () => {
  it.each([
    { payload: { kind: "for", seconds: 1 } },
    { payload: { kind: "for", seconds: 90 } },
    { payload: { kind: "for", seconds: MAX_PAUSE_SECONDS } },
    { payload: { kind: "tomorrow" } },
    { payload: { kind: "resume" } },
    { payload: JSON.parse('{"seconds": 7200, "kind": "for"}') as unknown },
  ])("takes $payload", ({ payload }) => {
    expect(readPauseRequest(payload)).toStrictEqual(payload);
  });

  it.each([
    { what: "null", payload: null },
    { what: "nothing", payload: undefined },
    { what: "a bare kind", payload: "resume" },
    { what: "a number", payload: 30 },
    { what: "an array", payload: [{ kind: "resume" }] },
    { what: "an empty object", payload: {} },
    { what: "an unknown kind", payload: { kind: "pause" } },
    { what: "a kind in capitals", payload: { kind: "RESUME" } },
    { what: "a kind that is not text", payload: { kind: ["resume"] } },
    { what: "no seconds", payload: { kind: "for" } },
    { what: "zero seconds", payload: { kind: "for", seconds: 0 } },
    { what: "negative seconds", payload: { kind: "for", seconds: -300 } },
    { what: "a fraction of a second", payload: { kind: "for", seconds: 1.5 } },
    { what: "more than a week", payload: { kind: "for", seconds: MAX_PAUSE_SECONDS + 1 } },
    { what: "99999 hours", payload: { kind: "for", seconds: 99_999 * 3600 } },
    { what: "seconds as text", payload: { kind: "for", seconds: "30" } },
    { what: "null seconds", payload: { kind: "for", seconds: null } },
    { what: "NaN seconds", payload: { kind: "for", seconds: Number.NaN } },
    { what: "endless seconds", payload: { kind: "for", seconds: Number.POSITIVE_INFINITY } },
    { what: "an extra field", payload: { kind: "for", seconds: 30, until: 0 } },
    { what: "seconds beside tomorrow", payload: { kind: "tomorrow", seconds: 30 } },
    { what: "seconds beside resume", payload: { kind: "resume", seconds: 30 } },
    { what: "an own __proto__ field", payload: JSON.parse('{"kind": "resume", "__proto__": {}}') as unknown },
  ])("refuses $what", ({ payload }) => {
    expect(readPauseRequest(payload)).toBeNull();
  });
});
