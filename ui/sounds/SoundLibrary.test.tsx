// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { type MockInstance, afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeBackend } from "../testing/fakeBackend";
import { SOUND_CATALOGUE, type SoundEntry } from "./soundCatalogue";
import { SoundLibrary } from "./SoundLibrary";

let errorLog: MockInstance<typeof console.error>;

beforeEach(() => {
  errorLog = vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

/** The library over real state, as the shell holds it. */
function show(activeId = "default", initialSounds: readonly SoundEntry[] = SOUND_CATALOGUE) {
  const fake = fakeBackend();
  const state: { sounds: readonly SoundEntry[]; activeSoundId: string } = {
    sounds: initialSounds,
    activeSoundId: activeId,
  };
  function Harness() {
    const [activeSoundId, setActiveSoundId] = useState(activeId);
    const [sounds, setSounds] = useState<readonly SoundEntry[]>(initialSounds);
    state.sounds = sounds;
    state.activeSoundId = activeSoundId;
    return (
      <SoundLibrary
        backend={fake.backend}
        activeSoundId={activeSoundId}
        setActiveSoundId={setActiveSoundId}
        sounds={sounds}
        setSounds={setSounds}
      />
    );
  }
  render(<Harness />);
  return { fake, state };
}

/** Lets the pending backend requests complete. */
const settle = () =>
  act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

async function press(name: string | RegExp) {
  fireEvent.click(screen.getByRole("button", { name }));
  await settle();
}

const rows = () => within(screen.getByRole("list", { name: "Roast Library" })).getAllByRole("listitem");
const rowIds = () => rows().map((row) => row.dataset.soundId);
const row = (id: string) => {
  const found = rows().find((element) => element.dataset.soundId === id);
  if (!found) throw new Error(`no row ${id}`);
  return found;
};
const buttonNames = (id: string) =>
  within(row(id))
    .getAllByRole("button")
    .map((button) => button.getAttribute("aria-label"));

describe("rows", () => {
  it("lists the library in order; the active row has the badge and no select or delete", () => {
    show("goat");
    expect(rowIds()).toStrictEqual(SOUND_CATALOGUE.map((sound) => sound.id));
    expect(rows().filter((element) => element.getAttribute("aria-current") === "true")).toStrictEqual([row("goat")]);
    expect(within(row("goat")).getByText("Active")).toBeTruthy();
    expect(buttonNames("goat")).toStrictEqual(["Play 🐐 Goat"]);
    expect(buttonNames("fart")).toStrictEqual(["Play 💨 Fart", "Select 💨 Fart", "Delete 💨 Fart"]);
    for (const id of ["default", "uoooo", "weird"]) {
      expect(buttonNames(id).some((name) => name?.startsWith("Delete"))).toBe(false);
    }
  });

  it("marks no row when the active id names no entry", () => {
    show("k3v9x2a");
    expect(screen.queryByText("Active")).toBeNull();
    expect(buttonNames("default")).toStrictEqual(["Play Bonko (Default)", "Select Bonko (Default)"]);
  });

  it("select moves the badge and keeps the focus in the row", async () => {
    const { state } = show();
    await press("Select 🍒 Yamete");
    expect(state.activeSoundId).toBe("yamete");
    expect(row("yamete").getAttribute("aria-current")).toBe("true");
    expect(row("default").getAttribute("aria-current")).toBeNull();
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Play 🍒 Yamete");
  });

  it("delete removes that entry alone and hands the focus to the next row", async () => {
    const { state } = show();
    await press("Delete 💨 Fart");
    const ids = state.sounds.map((sound) => sound.id);
    expect(ids).toStrictEqual(["default", "sexy", "goat", "yamete", "whiny", "uoooo", "weird"]);
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Play 🗣️ Whiny");
  });
});

// Each row costs the test DOM tens of milliseconds on a busy machine: a
// generous limit for these two.
describe("a long library", { timeout: 30_000 }, () => {
  const imports = (count: number) =>
    Array.from({ length: count }, (_, index) => ({
      id: `i${index}`,
      name: `clip ${index}.wav`,
      file: `/home/ana/clip ${index}.wav`,
      desc: "Imported sound",
    }));

  it("shows every row up to the first fifty, with no button", () => {
    show("default", [...SOUND_CATALOGUE, ...imports(50 - SOUND_CATALOGUE.length)]);
    expect(rows()).toHaveLength(50);
    expect(screen.queryByRole("button", { name: /^Show all/ })).toBeNull();
  });

  it("shows the first fifty rows, then all of them on request, an import included", async () => {
    const { fake, state } = show("default", [...SOUND_CATALOGUE, ...imports(50)]);
    expect(rowIds()).toStrictEqual(state.sounds.slice(0, 50).map((sound) => sound.id));
    fake.dialog.answer = "/home/ana/new.wav";
    await press(/Import Customs/);
    expect(rows()).toHaveLength(50);
    await press("Show all 59 sounds");
    expect(rowIds()).toStrictEqual(state.sounds.map((sound) => sound.id));
    expect(rowIds().at(-1)).toBe(state.sounds.at(-1)?.id);
    expect(screen.queryByRole("button", { name: /^Show all/ })).toBeNull();
    // The pressed button is gone: the focus is on the first row it brought.
    expect(document.activeElement?.getAttribute("aria-label")).toBe(`Play ${state.sounds[50]?.name ?? ""}`);
  });
});

describe("preview", () => {
  it("plays the row's file, then stops it on the second press", async () => {
    const { fake } = show();
    await press("Play 🗣️ Whiny");
    expect(fake.calls).toStrictEqual([{ cmd: "play_sound", args: { name: "male.mp3" } }]);
    // The mark stays after the sound would have ended by itself.
    await press("Pause 🗣️ Whiny");
    expect(fake.commands()).toStrictEqual(["play_sound", "stop_sound"]);
    expect(screen.getByRole("button", { name: "Play 🗣️ Whiny" })).toBeTruthy();
  });

  it("keeps the icon and logs when the play request fails", async () => {
    const { fake } = show();
    await press("Play 🐐 Goat");
    fake.answers.play = new Error("❌ ERROR: Sound file 'yamete.mp3' not found!");
    await press("Play 🍒 Yamete");
    expect(errorLog).toHaveBeenCalledWith("Failed to play sound:", fake.answers.play);
    expect(screen.getByRole("button", { name: "Play 🍒 Yamete" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Pause 🐐 Goat" })).toBeTruthy();
  });

  it("keeps the mark when the stop request fails", async () => {
    const { fake } = show();
    await press("Play 🐐 Goat");
    fake.answers.stop = new Error("sending on a closed channel");
    await press("Pause 🐐 Goat");
    expect(errorLog).toHaveBeenCalledWith("Failed to play sound:", fake.answers.stop);
    expect(screen.getByRole("button", { name: "Pause 🐐 Goat" })).toBeTruthy();
  });

  it("moves the mark to another row's preview without a stop request", async () => {
    const { fake } = show();
    await press("Play 🐐 Goat");
    await press("Play Uoooo Motivation");
    expect(fake.commands()).toStrictEqual(["play_sound", "play_sound"]);
    const marked = screen.getAllByRole("button", { name: /^Pause / }).map((button) => button.getAttribute("aria-label"));
    expect(marked).toStrictEqual(["Pause Uoooo Motivation"]);
  });
});

describe("import", () => {
  it.each([
    ["D:\\Sounds\\alarm.wav", "alarm.wav"],
    ["/home/ana/Music/clip.m4a", "clip.m4a"],
  ])("appends %s as an inactive row that previews the whole path", async (path, name) => {
    const { fake, state } = show();
    fake.dialog.answer = path;
    await press(/Import Customs/);
    expect(fake.openAudioFile).toHaveBeenCalledTimes(1);
    expect(state.sounds).toHaveLength(SOUND_CATALOGUE.length + 1);
    const added = state.sounds.at(-1);
    expect(added).toMatchObject({ name, file: path, desc: "Imported sound" });
    expect(added?.id).toMatch(/^[0-9a-z]+$/);
    expect(SOUND_CATALOGUE.some((sound) => sound.id === added?.id)).toBe(false);
    expect(state.activeSoundId).toBe("default");
    expect(buttonNames(added?.id ?? "")).toStrictEqual([`Play ${name}`, `Select ${name}`, `Delete ${name}`]);
    await press(`Play ${name}`);
    expect(fake.callsOf("play_sound")).toStrictEqual([{ cmd: "play_sound", args: { name: path } }]);
  });

  it("changes nothing and logs nothing when cancelled", async () => {
    const { fake, state } = show();
    fake.dialog.answer = null;
    await press(/Import Customs/);
    expect(state.sounds).toBe(SOUND_CATALOGUE);
    expect(errorLog).not.toHaveBeenCalled();
  });

  it("logs a failed dialog and leaves the library alone", async () => {
    const { fake, state } = show();
    fake.dialog.answer = new Error("dialog refused");
    await press(/Import Customs/);
    expect(errorLog).toHaveBeenCalledWith("Upload failed:", fake.dialog.answer);
    expect(state.sounds).toBe(SOUND_CATALOGUE);
  });

  it("names the import button with its formats", () => {
    show();
    expect(screen.getByRole("button", { name: /Import Customs/ }).textContent).toContain("Support MP3, WAV, M4A");
  });
});
