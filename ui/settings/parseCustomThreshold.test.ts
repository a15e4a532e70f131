import { describe, expect, it } from "vitest";
import { parseCustomThreshold } from "./parseCustomThreshold";

describe("parseCustomThreshold", () => {
  it.each([
    ["45", 45],
    ["30", 30],
    ["12.7", 12],
    ["", null],
    ["-", null],
    ["+", null],
    ["-5", -5],
    ["+7", 7],
    ["0", 0],
    ["-0", 0],
    ["180", 180],
    ["9e3", 9],
    ["e3", null],
  ])("reads %j as %j", (text, expected) => {
    expect(parseCustomThreshold(text)).toBe(expected);
  });
});
