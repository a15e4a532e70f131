import { describe, expect, it } from "vitest";
import { SOUND_CATALOGUE, activeSound, toSoundInfo } from "./soundCatalogue";

describe("activeSound", () => {
  it.each([
    ["goat", "goat"],
    ["weird", "weird"],
    ["gone-import", "default"],
    ["", "default"],
  ])("for %j is the %s entry", (id, expected) => {
    expect(activeSound(SOUND_CATALOGUE, id).id).toBe(expected);
  });
});

describe("toSoundInfo", () => {
  it("keeps id, name and file and drops the description", () => {
    const entry = SOUND_CATALOGUE[5];
    expect(entry && toSoundInfo(entry)).toStrictEqual({ id: "whiny", name: "🗣️ Whiny", file: "male.mp3" });
  });
});
