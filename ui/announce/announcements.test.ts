import { describe, expect, it } from "vitest";
import type { Quiet } from "../nag/quiet";
import {
  libraryAnnouncement,
  nagAnnouncement,
  pauseAnnouncement,
  quietAnnouncement,
  spokenDuration,
} from "./announcements";

describe("spokenDuration", () => {
  it.each([
    [0, "0 seconds"],
    [1, "1 second"],
    [10, "10 seconds"],
    [60, "1 minute"],
    [90, "1 minute 30 seconds"],
    [180, "3 minutes"],
    [3600, "1 hour"],
    [3900, "1 hour 5 minutes"],
    [7261, "2 hours 1 minute 1 second"],
    [360_000, "100 hours"],
    [-5, "0 seconds"],
    [59.9, "59 seconds"],
  ])("%d s reads %j", (seconds, spoken) => {
    expect(spokenDuration(seconds)).toBe(spoken);
  });

  it("a nag says how long the user has been away", () => {
    expect(nagAnnouncement(180)).toBe("Idle for 3 minutes");
  });
});

describe("pauseAnnouncement", () => {
  // 14:30 local time, and a timed pause that ends at 15:00.
  const now = new Date(2026, 3, 2, 14, 30).getTime();
  const end = new Date(2026, 3, 2, 15, 0).getTime();
  const later = new Date(2026, 3, 3, 6, 0).getTime();
  const watching = { isPaused: false, pausedUntil: null };
  const open = { isPaused: true, pausedUntil: null };
  const timed = { isPaused: true, pausedUntil: end };

  it.each([
    ["a pause without an end begins", watching, open, now, "Paused"],
    ["a timed pause begins", watching, timed, now, "Paused until 15:00"],
    ["a timed pause becomes one without an end", timed, open, now, "Paused"],
    ["an open pause is given an end", open, timed, now, "Paused until 15:00"],
    ["a timed pause is moved", timed, { isPaused: true, pausedUntil: later }, now, "Paused until 06:00"],
    ["the user resumes an open pause", open, watching, now, "Resumed, watching again"],
    ["the user resumes a timed pause early", timed, watching, now, "Resumed, watching again"],
    ["a timed pause reaches its end", timed, watching, end, "The pause until 15:00 is over, watching again"],
    ["the page finds a timed pause long over", timed, watching, later, "The pause until 15:00 is over, watching again"],
    ["nothing changes while watching", watching, watching, now, null],
    ["nothing changes while paused", open, open, now, null],
    ["nothing changes in a timed pause", timed, { ...timed }, now, null],
  ])("%s: %j", (_what, before, after, at, said) => {
    expect(pauseAnnouncement(before, after, at)).toBe(said);
  });
});

describe("libraryAnnouncement", () => {
  const bonko = { id: "default", name: "Bonko (Default)" };
  const goat = { id: "goat", name: "🐐 Goat" };
  const mine = { id: "x7k2q", name: "my-roast" };
  const library = { activeSoundId: "default", sounds: [bonko, goat] };

  it.each([
    ["a sound is chosen", { ...library, activeSoundId: "goat" }, "Selected 🐐 Goat"],
    ["a sound is deleted", { ...library, sounds: [bonko] }, "Deleted 🐐 Goat"],
    ["a sound is imported", { ...library, sounds: [bonko, goat, mine] }, "Imported my-roast"],
    ["the same library again", { ...library, sounds: [...library.sounds] }, null],
    // An id whose sound is gone is not a choice anyone heard of: nothing is said.
    ["an id with no sound", { ...library, activeSoundId: "gone" }, null],
  ])("%s: %j", (_what, after, said) => {
    expect(libraryAnnouncement(library, after)).toBe(said);
  });
});

describe("quietAnnouncement", () => {
  const none: Quiet = { reason: null, until: null };
  const call: Quiet = { reason: "call", until: null };
  const dnd: Quiet = { reason: "dnd", until: null };
  const hours: Quiet = { reason: "hours", until: "09:00" };
  it.each<[string, Quiet, Quiet, string | null]>([
    ["a call begins", none, call, "Quiet: in a call"],
    ["a call becomes Do Not Disturb", call, dnd, "Quiet: Do Not Disturb"],
    ["the hours end", none, hours, "Quiet until 09:00 (working hours)"],
    ["new hours", hours, { reason: "hours", until: "08:00" }, "Quiet until 08:00 (working hours)"],
    ["the hours begin", hours, none, "No longer quiet, watching again"],
    ["nothing changed", dnd, { ...dnd }, null],
  ])("%s", (_what, before, after, said) => {
    expect(quietAnnouncement(before, after)).toBe(said);
  });
});
