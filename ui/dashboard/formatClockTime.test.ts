import { describe, expect, it } from "vitest";
import { formatClockTime } from "./formatClockTime";

describe("formatClockTime", () => {
  it.each([
    [new Date(2026, 0, 1, 0, 0, 0), "00:00"],
    [new Date(2026, 0, 1, 6, 0, 0), "06:00"],
    [new Date(2026, 0, 1, 9, 5, 59, 999), "09:05"],
    [new Date(2026, 0, 1, 12, 30), "12:30"],
    [new Date(2026, 0, 1, 23, 59, 59), "23:59"],
  ])("%s reads %s on the local 24-hour clock", (moment, text) => {
    expect(formatClockTime(moment.getTime())).toBe(text);
  });
});
