import { describe, expect, it } from "vitest";
import type { QuietWord } from "../backend/contract";
import { quietLine } from "./quietLine";

describe("quietLine", () => {
  it.each<[QuietWord | null, string | null, string | null]>([
    [null, null, null],
    ["call", null, "Quiet: in a call"],
    ["presentation", null, "Quiet: presenting"],
    ["locked", null, "Quiet: screen locked"],
    ["dnd", null, "Quiet: Do Not Disturb"],
    ["media", null, "Quiet: media playing"],
    ["hours", "09:00", "Quiet until 09:00 (working hours)"],
    ["hours", "22:30", "Quiet until 22:30 (working hours)"],
    // A backend that did not say when: still the reason, without a wrong time.
    ["hours", null, "Quiet (working hours)"],
  ])("%s until %s says %s", (reason, until, text) => {
    expect(quietLine({ reason, until })).toBe(text);
  });
});
