import { describe, expect, it } from "vitest";
import { sensitivityPercent } from "./sensitivityPercent";

describe("sensitivityPercent", () => {
  it.each([
    [0.5, "50%"],
    [0.01, "99%"],
    [0.99, "1%"],
    [0.57, "43%"],
  ])("shows %f as %s", (sensitivity, expected) => {
    expect(sensitivityPercent(sensitivity)).toBe(expected);
  });
});
