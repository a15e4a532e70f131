import { describe, expect, it } from "vitest";
import { importedSoundName } from "./importedSoundName";

describe("importedSoundName", () => {
  it.each([
    ["D:\\Sounds\\alarm.wav", "alarm.wav"],
    ["/home/ana/Music/clip.m4a", "clip.m4a"],
    ["C:/mixed\\style/last.mp3", "last.mp3"],
    ["\\\\server\\share\\x.mp3", "x.mp3"],
    ["bare.mp3", "bare.mp3"],
    ["/home/ana/Music/", "Custom Sound"],
    ["D:\\Sounds\\", "Custom Sound"],
    ["", "Custom Sound"],
  ])("names %j %j", (path, expected) => {
    expect(importedSoundName(path)).toBe(expected);
  });
});
