import { describe, expect, it } from "vitest";
import { SOUND_CATALOGUE } from "./soundCatalogue";
import { SOUND_ID_LENGTH, randomSoundId } from "./randomSoundId";

describe("randomSoundId", () => {
  it("is lowercase base 36 of a fixed length, and rarely repeats", () => {
    const ids = new Set(Array.from({ length: 200 }, () => randomSoundId()));
    for (const id of ids) expect(id).toMatch(new RegExp(`^[0-9a-z]{${SOUND_ID_LENGTH}}$`));
    expect(ids.size).toBe(200);
  });

  it("reaches both ends of the alphabet", () => {
    expect(randomSoundId(undefined, () => 0)).toBe("0".repeat(SOUND_ID_LENGTH));
    expect(randomSoundId(undefined, () => 0.9999)).toBe("z".repeat(SOUND_ID_LENGTH));
  });

  it("draws again when the id is taken", () => {
    const draws = [0, 0, 0, 0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5];
    const taken = (id: string) => id === "0000000" || SOUND_CATALOGUE.some((entry) => entry.id === id);
    expect(randomSoundId(taken, () => draws.shift() ?? 0)).toBe("i".repeat(SOUND_ID_LENGTH));
  });
});
