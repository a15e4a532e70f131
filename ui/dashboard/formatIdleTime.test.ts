import { describe, expect, it } from "vitest";
import { formatIdleTime } from "./formatIdleTime";

describe("formatIdleTime", () => {
  it.each([
    [0, "00:00:00"],
    [59, "00:00:59"],
    [75, "00:01:15"],
    [3599, "00:59:59"],
    [3600, "01:00:00"],
    [3725, "01:02:05"],
    [86_399, "23:59:59"],
    [360_000, "100:00:00"],
  ])("%i s reads %s", (seconds, text) => {
    expect(formatIdleTime(seconds)).toBe(text);
  });
});
