import { describe, expect, it } from "vitest";
import { formatFocusTime } from "./formatFocusTime";

describe("formatFocusTime", () => {
  it.each([
    [0, "0s"],
    [45, "45s"],
    [59, "59s"],
    [60, "1m"],
    [750, "12m"],
    [3599, "59m"],
    [3600, "1.0h"],
    [5400, "1.5h"],
    [3779, "1.0h"],
    [3781, "1.1h"],
    [36_000, "10.0h"],
  ])("%i reads %s", (seconds, text) => {
    expect(formatFocusTime(seconds)).toBe(text);
  });
});
