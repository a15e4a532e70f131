import { describe, expect, it } from "vitest";
import { parseSlapCount, readStoredPreferences, toggledTheme } from "./storedPreferences";

const storageOf = (items: Record<string, string>) => ({ getItem: (key: string) => items[key] ?? null });

describe("parseSlapCount", () => {
  it.each<[string | null, number]>([
    [null, 0],
    ["", 0],
    ["0", 0],
    ["42", 42],
    ["007", 7],
    ["12abc", 12],
    ["abc", 0],
    ["-3", 0],
    ["1e3", 1],
    ["99999999999999999999", 0],
  ])("%j reads as %i", (text, count) => {
    expect(parseSlapCount(text)).toBe(count);
  });
});

describe("readStoredPreferences", () => {
  it("gives the defaults for absent or empty keys", () => {
    const defaults = { slaps: 0, theme: "dark", activeSoundId: "default" };
    expect(readStoredPreferences(storageOf({}))).toStrictEqual(defaults);
    expect(readStoredPreferences(storageOf({ bonko_slaps: "", bonko_theme: "", bonko_sound: "" }))).toStrictEqual(
      defaults,
    );
  });

  it("keeps the stored theme and sound id as they are", () => {
    const stored = storageOf({ bonko_slaps: "5", bonko_theme: "sepia", bonko_sound: "x7k2q" });
    expect(readStoredPreferences(stored)).toStrictEqual({ slaps: 5, theme: "sepia", activeSoundId: "x7k2q" });
  });
});

describe("toggledTheme", () => {
  it.each([
    ["dark", "light"],
    ["light", "dark"],
    ["sepia", "light"],
  ])("%s becomes %s", (from, to) => {
    expect(toggledTheme(from)).toBe(to);
  });
});
