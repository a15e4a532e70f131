import { describe, expect, it } from "vitest";
import { canDeleteSound } from "./canDeleteSound";

describe("canDeleteSound", () => {
  it.each([
    ["goat", "default", true],
    ["k3v9x2a", "default", true],
    ["goat", "goat", false],
    ["k3v9x2a", "k3v9x2a", false],
    ["default", "goat", false],
    ["uoooo", "goat", false],
    ["weird", "goat", false],
  ])("%s while %s is active: %s", (id, activeSoundId, expected) => {
    expect(canDeleteSound(id, activeSoundId)).toBe(expected);
  });
});
