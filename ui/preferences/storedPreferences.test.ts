import { describe, expect, it } from "vitest";
import { parseSlapCount, parseStoredSwitch, readStoredPreferences, toggledTheme } from "./storedPreferences";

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

describe("parseStoredSwitch", () => {
  it.each<[string | null, boolean]>([
    [null, true],
    ["true", true],
    ["false", false],
    ["", true],
    ["FALSE", true],
    [" false", true],
    ["0", true],
    ["off", true],
  ])("%j reads as %s", (text, isOn) => {
    expect(parseStoredSwitch(text)).toBe(isOn);
  });
});

describe("readStoredPreferences", () => {
  it("gives the defaults for absent or empty keys", () => {
    const defaults = {
      slaps: 0,
      theme: "dark",
      activeSoundId: "default",
      isQuietDuringCalls: true,
      isQuietDuringPresentations: true,
    };
    expect(readStoredPreferences(storageOf({}))).toStrictEqual(defaults);
    expect(readStoredPreferences(storageOf({ bonko_slaps: "", bonko_theme: "", bonko_sound: "" }))).toStrictEqual(
      defaults,
    );
  });

  it("keeps the stored theme and sound id as they are, and reads each switch on its own", () => {
    const stored = storageOf({
      bonko_slaps: "5",
      bonko_theme: "sepia",
      bonko_sound: "x7k2q",
      bonko_quiet_during_calls: "false",
      bonko_quiet_during_presentations: "true",
    });
    expect(readStoredPreferences(stored)).toStrictEqual({
      slaps: 5,
      theme: "sepia",
      activeSoundId: "x7k2q",
      isQuietDuringCalls: false,
      isQuietDuringPresentations: true,
    });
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
