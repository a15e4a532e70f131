import { describe, expect, it } from "vitest";
import { BAR_DELAY_STEPS, barHeight } from "./barHeights";

describe("barHeight", () => {
  it.each([
    { step: 0, delay: 2, px: 4, what: "resting before its start" },
    { step: 1, delay: 2, px: 4, what: "still resting just before it" },
    { step: 2, delay: 2, px: 4, what: "the bob's first tenth" },
    { step: 4, delay: 2, px: 6, what: "half way up" },
    { step: 6, delay: 2, px: 8, what: "at the top" },
    { step: 7, delay: 2, px: 8, what: "still at the top" },
    { step: 11, delay: 2, px: 4, what: "the bob's last tenth" },
    { step: 12, delay: 2, px: 4, what: "the next bob's first tenth" },
    { step: 1006, delay: 6, px: 4, what: "a hundred bobs on" },
    { step: 1010, delay: 6, px: 8, what: "a hundred bobs on, at the top" },
  ])("is $px px $what", ({ step, delay, px }) => {
    expect(barHeight(step, delay)).toBe(px);
  });

  it("goes up and down by one pixel at a time, each bar on its own beat", () => {
    for (const delay of BAR_DELAY_STEPS) {
      const heights = Array.from({ length: 40 }, (_, step) => barHeight(step, delay));
      for (let step = 1; step < heights.length; step += 1) {
        expect(Math.abs((heights[step] ?? 0) - (heights[step - 1] ?? 0))).toBeLessThanOrEqual(1);
      }
      expect(Math.min(...heights)).toBe(4);
      expect(Math.max(...heights)).toBe(8);
      expect(heights.indexOf(8)).toBe(delay + 4);
    }
  });
});
