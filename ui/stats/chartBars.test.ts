import { describe, expect, it } from "vitest";
import { barHeights, dayName, dayOfMonth, describeDay, seriesText, seriesTotalText } from "./chartBars";

describe("day names", () => {
  it.each([
    ["2026-03-02", "Mon 2 Mar", "2"],
    ["2025-12-31", "Wed 31 Dec", "31"],
    ["2026-01-01", "Thu 1 Jan", "1"],
    ["2024-02-29", "Thu 29 Feb", "29"],
  ])("%s is %j under %j", (day, name, short) => {
    expect([dayName(day), dayOfMonth(day)]).toStrictEqual([name, short]);
  });
});

describe("figures", () => {
  it.each([
    [{ day: "2026-03-02", nags: 1, slaps: 0, focus: 45 }, "Mon 2 Mar: 1 nag, 0 slaps, 45s focus"],
    [{ day: "2026-03-03", nags: 12, slaps: 1, focus: 7_560 }, "Tue 3 Mar: 12 nags, 1 slap, 2.1h focus"],
  ])("describe %o as %j", (stat, text) => {
    expect(describeDay(stat)).toBe(text);
  });

  it.each([
    ["nags", 3, "3"],
    ["slaps", 0, "0"],
    ["focus", 600, "10m"],
  ] as const)("a %s bar of %d reads %j", (series, value, text) => {
    expect(seriesText(series, value)).toBe(text);
  });

  it.each([
    ["nags", "1 nag"],
    ["slaps", "5 slaps"],
    ["focus", "1.0h focus"],
  ] as const)("the %s total reads %j", (series, text) => {
    const days = [
      { day: "2026-03-01", nags: 0, slaps: 2, focus: 1800 },
      { day: "2026-03-02", nags: 1, slaps: 3, focus: 1800 },
    ];
    expect(seriesTotalText(series, days)).toBe(text);
  });
});

describe("bar heights", () => {
  it.each([
    { values: [0, 0, 0], heights: [0, 0, 0] },
    { values: [10, 5, 0], heights: [100, 50, 0] },
    { values: [1, 1000], heights: [3, 100] },
    { values: [7], heights: [100] },
    { values: [], heights: [] },
  ])("$values in 100 with at least 3: $heights", ({ values, heights }) => {
    expect(barHeights(values, 100, 3)).toStrictEqual(heights);
  });
});
