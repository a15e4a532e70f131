// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { type MockInstance, afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CommandArgs } from "../backend/contract";
import { openDurableStorage } from "../storage/durableStorage";
import { elapse } from "../testing/elapse";
import { fakeBackend } from "../testing/fakeBackend";
import { AppShell } from "./AppShell";
import { SPLASH_MS } from "./useSplash";

let errorLog: MockInstance<typeof console.error>;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
  document.body.removeAttribute("data-theme");
  errorLog = vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function start(fake = fakeBackend()) {
  render(<AppShell backend={fake.backend} storage={localStorage} />);
  await elapse(0);
  return fake;
}

const storedItems = () => ({
  bonko_slaps: localStorage.getItem("bonko_slaps"),
  bonko_theme: localStorage.getItem("bonko_theme"),
  bonko_sound: localStorage.getItem("bonko_sound"),
  bonko_quiet_during_calls: localStorage.getItem("bonko_quiet_during_calls"),
  bonko_quiet_during_presentations: localStorage.getItem("bonko_quiet_during_presentations"),
  bonko_quiet_while_media_plays: localStorage.getItem("bonko_quiet_while_media_plays"),
});

const themeAttributes = () => [
  document.documentElement.getAttribute("data-theme"),
  document.body.getAttribute("data-theme"),
];

const tileValue = (label: string) => screen.getByText(label).nextElementSibling?.textContent;

describe("start-up", () => {
  it("with empty storage starts dark with the defaults and stores them", async () => {
    await start();
    expect(storedItems()).toStrictEqual({
      bonko_slaps: "0",
      bonko_theme: "dark",
      bonko_sound: "default",
      bonko_quiet_during_calls: "true",
      bonko_quiet_during_presentations: "true",
      bonko_quiet_while_media_plays: "false",
    });
    expect(themeAttributes()).toStrictEqual(["dark", "dark"]);
  });

  it("takes the stored theme, count and sound", async () => {
    localStorage.setItem("bonko_theme", "light");
    localStorage.setItem("bonko_slaps", "41");
    localStorage.setItem("bonko_sound", "goat");
    const fake = await start();
    expect(themeAttributes()).toStrictEqual(["light", "light"]);
    expect(fake.callsOf("set_feature_config")[0]?.args).toMatchObject({ sounds: [{ id: "goat" }] });
    await elapse(SPLASH_MS);
    expect(tileValue("Slaps")).toBe("41");
  });

  it("pushes the defaults once, with the active sound as the only sound and the presence switches as they start", async () => {
    const fake = await start();
    expect(fake.callsOf("set_feature_config")).toStrictEqual([
      {
        cmd: "set_feature_config",
        args: {
          micEnabled: false,
          micSensitivity: 0.5,
          usbEnabled: false,
          sounds: [{ id: "default", name: "Bonko (Default)", file: "bonkooo.mp3" }],
          quietDuringCalls: true,
          quietDuringPresentations: true,
          quietWhileMediaPlays: false,
          visualAlert: false,
          evenLoudness: true,
          quietInDoNotDisturb: true,
          workingHours: null,
        },
      },
    ]);
  });

  it("falls back to the default entry for a stored sound that is gone, and keeps the stored id", async () => {
    localStorage.setItem("bonko_sound", "k3v9x");
    const fake = await start();
    expect(fake.callsOf("set_feature_config")[0]?.args).toMatchObject({
      sounds: [{ id: "default", name: "Bonko (Default)", file: "bonkooo.mp3" }],
    });
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Preview Roast" }));
    await elapse(0);
    expect(fake.callsOf("play_sound")).toStrictEqual([{ cmd: "play_sound", args: { name: "bonkooo.mp3" } }]);
    expect(localStorage.getItem("bonko_sound")).toBe("k3v9x");
  });

  it("ends the splash 1200 ms after the subscription is in place, then shows the window", async () => {
    const fake = fakeBackend();
    fake.holdSubscriptions();
    await start(fake);
    await elapse(5000);
    expect(screen.getByRole("status", { name: "Bonko is starting" })).toBeTruthy();
    expect(fake.commands()).not.toContain("show_main_window");
    // The loop polls during the splash too.
    expect(fake.callsOf("get_idle_time").length).toBe(5);

    fake.releaseSubscriptions();
    await elapse(0);
    await elapse(SPLASH_MS - 1);
    expect(fake.commands()).not.toContain("show_main_window");
    await elapse(1);
    expect(fake.callsOf("show_main_window")).toHaveLength(1);
    expect(screen.getByText("Focused Mode")).toBeTruthy();
  });

  it("goes on after a failed subscription and keeps trying to subscribe", async () => {
    const fake = fakeBackend();
    fake.failNextSubscriptions(2, "slap");
    await start(fake);
    expect(errorLog).toHaveBeenCalledWith("Failed to subscribe to slap events:", expect.any(Error));
    await elapse(SPLASH_MS);
    expect(fake.callsOf("show_main_window")).toHaveLength(1);
    await elapse(10_000);
    expect(fake.listen.mock.calls.filter(([event]) => event === "slap")).toHaveLength(3);
    act(() => {
      fake.emit("slap");
    });
    expect(tileValue("Slaps")).toBe("1");
  });
});

describe("the active sound", () => {
  it.each([
    { stored: "whiny", file: "male.mp3" },
    { stored: "weird", file: "bonkooo.mp3" },
    { stored: "imported-earlier", file: "bonkooo.mp3" },
  ])("stored as $stored, a nag, a preview and the detectors all play $file", async ({ stored, file }) => {
    localStorage.setItem("bonko_sound", stored);
    const fake = fakeBackend();
    fake.answers.idle = 180;
    await start(fake);
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Preview Roast" }));
    await elapse(0);
    const played = fake.callsOf("play_sound").map((call) => call.args);
    expect(played).toStrictEqual([{ name: file, nag: true }, { name: file }]);
    expect(tileValue("Nags")).toBe("1");
    expect(fake.callsOf("set_feature_config")[0]?.args).toMatchObject({ sounds: [{ file }] });
  });
});

describe("slaps", () => {
  it("counts each event, during the splash too, and stores the count", async () => {
    localStorage.setItem("bonko_slaps", "3");
    const fake = await start();
    act(() => {
      fake.emit("slap");
      fake.emit("slap", { ignored: true });
    });
    expect(localStorage.getItem("bonko_slaps")).toBe("5");
    await elapse(SPLASH_MS);
    act(() => {
      fake.emit("slap");
    });
    expect(tileValue("Slaps")).toBe("6");
    expect(localStorage.getItem("bonko_slaps")).toBe("6");
  });
});

describe("dashboard operations", () => {
  it("previews the active sound without counting a nag, paused or not", async () => {
    localStorage.setItem("bonko_sound", "fart");
    const fake = await start();
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Pause Session" }));
    fireEvent.click(screen.getByRole("button", { name: "Preview Roast" }));
    await elapse(0);
    expect(fake.callsOf("play_sound")).toStrictEqual([{ cmd: "play_sound", args: { name: "fart.mp3" } }]);
    expect(tileValue("Nags")).toBe("0");
  });

  it("ignores a failed preview", async () => {
    const fake = await start();
    await elapse(SPLASH_MS);
    fake.answers.play = new Error("❌ ERROR: Sound file 'bonkooo.mp3' not found!");
    fireEvent.click(screen.getByRole("button", { name: "Preview Roast" }));
    await elapse(0);
    expect(errorLog).toHaveBeenCalledWith("Failed to play sound:", fake.answers.play);
    expect(screen.getByText("Focused Mode")).toBeTruthy();
  });

  it("pausing stops the polling until resumed", async () => {
    const fake = await start();
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Pause Session" }));
    fake.clearCalls();
    await elapse(5000);
    expect(fake.commands()).toStrictEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Resume Guard" }));
    await elapse(1000);
    expect(fake.commands()).toStrictEqual(["report_status", "get_idle_time"]);
  });
});

describe("leaving settings", () => {
  async function openSettings() {
    const fake = await start();
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(screen.getByRole("heading", { name: "Settings" })).toBeTruthy();
    // The view asks for the output devices as it opens.
    await elapse(0);
    fake.clearCalls();
    return fake;
  }

  it("stops the sound first and then shows the dashboard", async () => {
    const fake = await openSettings();
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(fake.commands()).toStrictEqual(["stop_sound"]);
    expect(screen.queryByText("Focused Mode")).toBeNull();
    await elapse(0);
    expect(screen.getByText("Focused Mode")).toBeTruthy();
  });

  it("leaves all the same when the stop request fails", async () => {
    const fake = await openSettings();
    fake.answers.stop = new Error("sending on a closed channel");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await elapse(0);
    expect(screen.getByText("Focused Mode")).toBeTruthy();
    expect(errorLog).toHaveBeenCalledWith(fake.answers.stop);
  });
});

describe("settings through the shell", () => {
  async function openSettings() {
    const fake = await start();
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    fake.clearCalls();
    return fake;
  }

  const pushes = (fake: ReturnType<typeof fakeBackend>) => fake.callsOf("set_feature_config").map((call) => call.args);

  it("sends one push per sensitivity step, and one per switch", async () => {
    const fake = await openSettings();
    fireEvent.click(screen.getByRole("switch", { name: "Slap Detection" }));
    await elapse(0);
    const slider = screen.getByRole("slider", { name: "Sensitivity Threshold" });
    for (const value of ["0.51", "0.52", "0.53"]) {
      fireEvent.change(slider, { target: { value } });
      await elapse(0);
    }
    fireEvent.click(screen.getByRole("switch", { name: "USB Sentinel" }));
    await elapse(0);
    expect(pushes(fake)).toMatchObject([
      { micEnabled: true, micSensitivity: 0.5, usbEnabled: false },
      { micEnabled: true, micSensitivity: 0.51 },
      { micEnabled: true, micSensitivity: 0.52 },
      { micEnabled: true, micSensitivity: 0.53, usbEnabled: false },
      { micEnabled: true, micSensitivity: 0.53, usbEnabled: true },
    ]);
  });

  it("selecting a sound pushes it alone and stores it", async () => {
    const fake = await openSettings();
    fireEvent.click(screen.getByRole("button", { name: "Select 🐐 Goat" }));
    await elapse(0);
    expect(pushes(fake)).toStrictEqual([
      {
        micEnabled: false,
        micSensitivity: 0.5,
        usbEnabled: false,
        sounds: [{ id: "goat", name: "🐐 Goat", file: "goat.mp3" }],
        quietDuringCalls: true,
        quietDuringPresentations: true,
        quietWhileMediaPlays: false,
        visualAlert: false,
        evenLoudness: true,
        quietInDoNotDisturb: true,
        workingHours: null,
      },
    ]);
    expect(localStorage.getItem("bonko_sound")).toBe("goat");
  });

  it("even loudness turned off is pushed, stored and still off after a restart", async () => {
    const fake = await openSettings();
    fireEvent.click(screen.getByRole("switch", { name: "Even loudness" }));
    await elapse(0);
    expect(pushes(fake)).toMatchObject([{ evenLoudness: false }]);
    expect(localStorage.getItem("bonko_even_loudness")).toBe("false");
    cleanup();
    const again = await start();
    expect(again.callsOf("set_feature_config")[0]?.args).toMatchObject({ evenLoudness: false });
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(screen.getByRole("switch", { name: "Even loudness" }).getAttribute("aria-checked")).toBe("false");
  });

  it("a library change that leaves the active sound alone pushes nothing", async () => {
    const fake = await openSettings();
    fake.dialog.answer = "/home/ana/clip.wav";
    fireEvent.click(screen.getByRole("button", { name: /Import Customs/ }));
    await elapse(0);
    fireEvent.click(screen.getByRole("button", { name: "Delete 🐐 Goat" }));
    await elapse(0);
    expect(screen.getByRole("button", { name: "Play clip.wav" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Play 🐐 Goat" })).toBeNull();
    expect(pushes(fake)).toStrictEqual([]);
  });

  it("keeps changes across a visit to the dashboard, but not the preview mark", async () => {
    const fake = await openSettings();
    fireEvent.click(screen.getByRole("button", { name: "Play 💨 Fart" }));
    fireEvent.click(screen.getByRole("button", { name: "5m" }));
    fake.dialog.answer = "/home/ana/clip.wav";
    fireEvent.click(screen.getByRole("button", { name: /Import Customs/ }));
    await elapse(0);
    expect(screen.getByRole("button", { name: "Pause 💨 Fart" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    await elapse(0);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(screen.getByRole("button", { name: "Play 💨 Fart" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "5m", pressed: true })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Play clip.wav" })).toBeTruthy();
  });

  it("the theme button flips the theme both ways", async () => {
    await openSettings();
    fireEvent.click(screen.getByRole("button", { name: "Switch to light theme" }));
    expect(themeAttributes()).toStrictEqual(["light", "light"]);
    fireEvent.click(screen.getByRole("button", { name: "Switch to dark theme" }));
    expect(themeAttributes()).toStrictEqual(["dark", "dark"]);
    expect(localStorage.getItem("bonko_theme")).toBe("dark");
  });
});

describe("presence switches", () => {
  const CALLS = "Quiet during calls";
  const PRESENTATIONS = "Quiet during presentations and full-screen video";
  const MEDIA = "Quiet while media plays";

  async function openSettings(fake = fakeBackend()) {
    await start(fake);
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    return fake;
  }

  const checked = (name: string) => screen.getByRole("switch", { name }).getAttribute("aria-checked");
  const lastPush = (fake: ReturnType<typeof fakeBackend>) => fake.callsOf("set_feature_config").at(-1)?.args;

  it.each([
    { name: CALLS, field: "quietDuringCalls", key: "bonko_quiet_during_calls", atFirst: true },
    {
      name: PRESENTATIONS,
      field: "quietDuringPresentations",
      key: "bonko_quiet_during_presentations",
      atFirst: true,
    },
    { name: MEDIA, field: "quietWhileMediaPlays", key: "bonko_quiet_while_media_plays", atFirst: false },
    { name: "Quiet in Do Not Disturb", field: "quietInDoNotDisturb", key: "bonko_quiet_in_dnd", atFirst: true },
  ])("$name: on at first ($atFirst), each change pushed and stored", async ({ name, field, key, atFirst }) => {
    const fake = await openSettings();
    expect(checked(name)).toBe(String(atFirst));
    expect(fake.callsOf("set_feature_config")[0]?.args).toMatchObject({ [field]: atFirst });
    for (const isOn of [!atFirst, atFirst]) {
      fake.clearCalls();
      fireEvent.click(screen.getByRole("switch", { name }));
      await elapse(0);
      expect(checked(name)).toBe(String(isOn));
      expect(fake.callsOf("set_feature_config")).toHaveLength(1);
      expect(lastPush(fake)).toMatchObject({ [field]: isOn });
      expect(localStorage.getItem(key)).toBe(String(isOn));
    }
  });

  it("a switch turned off is still off after a reload, and pushed so from the start", async () => {
    await openSettings();
    fireEvent.click(screen.getByRole("switch", { name: CALLS }));
    await elapse(0);
    cleanup();

    const fake = await openSettings();
    expect(fake.callsOf("set_feature_config")[0]?.args).toMatchObject({
      quietDuringCalls: false,
      quietDuringPresentations: true,
    });
    expect([checked(CALLS), checked(PRESENTATIONS)]).toStrictEqual(["false", "true"]);
  });

  it("damaged stored values count as the switch's start value", async () => {
    localStorage.setItem("bonko_quiet_during_calls", "no");
    localStorage.setItem("bonko_quiet_during_presentations", "");
    localStorage.setItem("bonko_quiet_while_media_plays", "yes");
    const fake = await openSettings();
    expect(fake.callsOf("set_feature_config")[0]?.args).toMatchObject({
      quietDuringCalls: true,
      quietDuringPresentations: true,
      quietWhileMediaPlays: false,
    });
    expect([checked(CALLS), checked(PRESENTATIONS), checked(MEDIA)]).toStrictEqual(["true", "true", "false"]);
  });
});

describe("working hours through the shell", () => {
  it("off at first; turned on, pushed as days and minutes, stored, and pushed so after a reload", async () => {
    const fake = await start();
    expect(fake.callsOf("set_feature_config")[0]?.args).toMatchObject({ workingHours: null });
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    fake.clearCalls();
    fireEvent.click(screen.getByRole("switch", { name: "Working hours" }));
    await elapse(0);
    fireEvent.change(screen.getByLabelText("From"), { target: { value: "22:00" } });
    await elapse(0);
    expect(fake.callsOf("set_feature_config").map((call) => call.args)).toMatchObject([
      { workingHours: { days: [1, 2, 3, 4, 5], fromMinute: 540, toMinute: 1020 } },
      { workingHours: { days: [1, 2, 3, 4, 5], fromMinute: 1320, toMinute: 1020 } },
    ]);
    expect(JSON.parse(localStorage.getItem("bonko_working_hours") ?? "null")).toStrictEqual({
      isOn: true,
      days: [1, 2, 3, 4, 5],
      from: "22:00",
      to: "17:00",
    });
    cleanup();

    const again = await start();
    expect(again.callsOf("set_feature_config")).toHaveLength(1);
    expect(again.callsOf("set_feature_config")[0]?.args).toMatchObject({
      workingHours: { days: [1, 2, 3, 4, 5], fromMinute: 1320, toMinute: 1020 },
    });
  });
});

describe("the visual alert", () => {
  const VISUAL = "Visual alert";

  async function openSettings(desktopAsks: boolean) {
    const fake = fakeBackend();
    fake.answers.desktop = { visualAlert: desktopAsks };
    await start(fake);
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    return fake;
  }

  const checked = () => screen.getByRole("switch", { name: VISUAL }).getAttribute("aria-checked");
  const visualPushes = (fake: ReturnType<typeof fakeBackend>) =>
    fake.callsOf("set_feature_config").map((call) => (call.args as CommandArgs["set_feature_config"]).visualAlert);

  it.each([true, false])("follows the desktop (asks: %s) until the user chooses, storing nothing", async (asks) => {
    const fake = await openSettings(asks);
    expect(fake.callsOf("desktop_preferences")).toHaveLength(1);
    expect(checked()).toBe(String(asks));
    expect(visualPushes(fake).at(-1)).toBe(asks);
    expect(localStorage.getItem("bonko_visual_alert")).toBeNull();
  });

  it("keeps the user's choice over the desktop's across a restart", async () => {
    const first = await openSettings(true);
    first.clearCalls();
    fireEvent.click(screen.getByRole("switch", { name: VISUAL }));
    await elapse(0);
    expect(checked()).toBe("false");
    expect(visualPushes(first)).toStrictEqual([false]);
    expect(localStorage.getItem("bonko_visual_alert")).toBe("false");
    cleanup();

    const again = await openSettings(true);
    expect(checked()).toBe("false");
    expect(visualPushes(again)).toStrictEqual([false]);
  });

  it("a desktop that cannot be asked leaves it off, with a line in the log", async () => {
    const fake = fakeBackend();
    fake.answers.other = new Error("unknown command `desktop_preferences`");
    await start(fake);
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(checked()).toBe("false");
    expect(errorLog).toHaveBeenCalledWith("Failed to read the desktop's preferences:", expect.any(Error));
  });
});

describe("settings and library across a restart", () => {
  async function openSettings(fake = fakeBackend()) {
    await start(fake);
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    return fake;
  }

  const checked = (name: string) => screen.getByRole("switch", { name }).getAttribute("aria-checked");
  const libraryIds = () =>
    Array.from(document.querySelectorAll<HTMLElement>(".sound-row")).map((row) => row.dataset.soundId);
  const shownSettings = () => ({
    custom: screen.getByRole("spinbutton", { name: "Custom" }).getAttribute("value"),
    repeat: checked("Repeat Mode"),
    mic: checked("Slap Detection"),
    usb: checked("USB Sentinel"),
    sensitivity: screen.getByRole("slider", { name: "Sensitivity Threshold" }).getAttribute("value"),
    library: libraryIds(),
  });

  it("the very first push carries the stored detector settings", async () => {
    localStorage.setItem("bonko_mic_enabled", "true");
    localStorage.setItem("bonko_usb_enabled", "true");
    localStorage.setItem("bonko_mic_sensitivity", "0.27");
    const fake = await start();
    expect(fake.callsOf("set_feature_config")[0]?.args).toMatchObject({
      micEnabled: true,
      micSensitivity: 0.27,
      usbEnabled: true,
    });
  });

  it("a fresh profile starts as before and stores the start values, but no library", async () => {
    const fake = await openSettings();
    expect(fake.callsOf("set_feature_config")[0]?.args).toMatchObject({
      micEnabled: false,
      micSensitivity: 0.5,
      usbEnabled: false,
    });
    expect(screen.getByRole("button", { name: "3m", pressed: true })).toBeTruthy();
    expect([checked("Repeat Mode"), checked("Slap Detection"), checked("USB Sentinel")]).toStrictEqual([
      "true",
      "false",
      "false",
    ]);
    expect(libraryIds()).toHaveLength(8);
    expect(
      ["bonko_idle_threshold", "bonko_repeat", "bonko_mic_enabled", "bonko_usb_enabled", "bonko_mic_sensitivity"].map(
        (key) => localStorage.getItem(key),
      ),
    ).toStrictEqual(["180", "true", "false", "false", "0.5"]);
    expect(localStorage.getItem("bonko_library")).toBeNull();
  });

  it("keeps every setting and the library changed through the view", async () => {
    const fake = await openSettings();
    fireEvent.change(screen.getByRole("spinbutton", { name: "Custom" }), { target: { value: "-5" } });
    fireEvent.click(screen.getByRole("switch", { name: "Repeat Mode" }));
    fireEvent.click(screen.getByRole("switch", { name: "Slap Detection" }));
    fireEvent.click(screen.getByRole("switch", { name: "USB Sentinel" }));
    fireEvent.change(screen.getByRole("slider", { name: "Sensitivity Threshold" }), { target: { value: "0.73" } });
    fireEvent.click(screen.getByRole("button", { name: "Delete 🐐 Goat" }));
    fake.dialog.answer = "/home/ana/gone.wav";
    fireEvent.click(screen.getByRole("button", { name: /Import Customs/ }));
    await elapse(0);
    fake.dialog.answer = "C:\\Users\\Ana\\Ã©.mp3";
    fireEvent.click(screen.getByRole("button", { name: /Import Customs/ }));
    await elapse(0);
    fireEvent.click(screen.getByRole("button", { name: "Select Ã©.mp3" }));
    await elapse(0);
    const before = shownSettings();
    expect(before).toMatchObject({ custom: "-5", repeat: "false", mic: "true", usb: "true", sensitivity: "0.73" });
    expect(before.library).toHaveLength(9);
    cleanup();

    // The first imported file is gone from the disk by now: it stays listed all the same.
    const again = await openSettings();
    expect(shownSettings()).toStrictEqual(before);
    expect(screen.getByRole("button", { name: "Play gone.wav" })).toBeTruthy();
    expect(again.callsOf("set_feature_config")[0]?.args).toStrictEqual({
      micEnabled: true,
      micSensitivity: 0.73,
      usbEnabled: true,
      sounds: [{ id: before.library.at(-1), name: "Ã©.mp3", file: "C:\\Users\\Ana\\Ã©.mp3" }],
      quietDuringCalls: true,
      quietDuringPresentations: true,
      quietWhileMediaPlays: false,
      visualAlert: false,
      evenLoudness: true,
      quietInDoNotDisturb: true,
      workingHours: null,
    });
  });

  it("a threshold of 0 survives, and a preset after it too", async () => {
    await openSettings();
    fireEvent.change(screen.getByRole("spinbutton", { name: "Custom" }), { target: { value: "0" } });
    cleanup();
    await openSettings();
    expect(screen.getByRole("spinbutton", { name: "Custom" }).getAttribute("value")).toBe("0");
    fireEvent.click(screen.getByRole("button", { name: "10s" }));
    cleanup();
    await openSettings();
    expect(screen.getByRole("button", { name: "10s", pressed: true })).toBeTruthy();
  });

  it("a damaged library shows the catalogue, and its text stays aside through later writes", async () => {
    const damaged = '{"deleted":["goat"],"imported":[{"id":"x7k2q","name":"mine.wav"';
    localStorage.setItem("bonko_library", damaged);
    const fake = await openSettings();
    expect(libraryIds()).toHaveLength(8);
    expect(localStorage.getItem("bonko_library_damaged")).toBe(damaged);
    // Nothing is written over it until the library changes.
    expect(localStorage.getItem("bonko_library")).toBe(damaged);

    fake.dialog.answer = "/home/ana/new.wav";
    fireEvent.click(screen.getByRole("button", { name: /Import Customs/ }));
    await elapse(0);
    fireEvent.click(screen.getByRole("button", { name: "Delete 💨 Fart" }));
    expect(JSON.parse(localStorage.getItem("bonko_library") ?? "")).toMatchObject({
      deleted: ["fart"],
      imported: [{ name: "new.wav", file: "/home/ana/new.wav" }],
    });
    cleanup();

    await openSettings();
    expect(libraryIds()).toHaveLength(8);
    expect(localStorage.getItem("bonko_library_damaged")).toBe(damaged);
    expect(localStorage.getItem("bonko_library_damaged_2")).toBeNull();
  });

  it("with every aside key taken by other texts, the damaged library is left as it is", async () => {
    for (const key of ["bonko_library_damaged", "bonko_library_damaged_2", "bonko_library_damaged_3"]) {
      localStorage.setItem(key, `earlier ${key}`);
    }
    localStorage.setItem("bonko_library", "not json");
    const fake = await openSettings();
    fake.dialog.answer = "/home/ana/new.wav";
    fireEvent.click(screen.getByRole("button", { name: /Import Customs/ }));
    await elapse(0);
    expect(screen.getByRole("button", { name: "Play new.wav" })).toBeTruthy();
    expect(localStorage.getItem("bonko_library")).toBe("not json");
    expect(localStorage.getItem("bonko_library_damaged_3")).toBe("earlier bonko_library_damaged_3");
  });

  // Every row is a few elements and three icons: the test DOM takes about 17 ms
  // a row on a busy machine, so 10 000 rows would take minutes here. A generous
  // limit, since the fifty rows shown are still slow work for it.
  it("a library of 10 000 imports shows its first rows and keeps every entry", { timeout: 60_000 }, async () => {
    const imported = Array.from({ length: 10_000 }, (_, index) => ({
      id: `i${index}`,
      name: `clip ${index}.wav`,
      file: `/home/ana/clip ${index}.wav`,
    }));
    localStorage.setItem("bonko_library", JSON.stringify({ deleted: [], imported }));
    const fake = await openSettings();
    expect(libraryIds()).toHaveLength(50);
    expect(screen.getByRole("button", { name: "Show all 10008 sounds" })).toBeTruthy();

    fake.dialog.answer = "/home/ana/one more.wav";
    fireEvent.click(screen.getByRole("button", { name: /Import Customs/ }));
    await elapse(0);
    const stored = JSON.parse(localStorage.getItem("bonko_library") ?? "") as { imported: unknown[] };
    expect(stored.imported).toHaveLength(10_001);
    expect(stored.imported.slice(0, 10_000)).toStrictEqual(imported);
    expect(screen.getByRole("button", { name: "Show all 10009 sounds" })).toBeTruthy();
  });
});

describe("timed pauses through the shell", () => {
  // 2026-04-14 14:30 local time.
  const START = new Date(2026, 3, 14, 14, 30).getTime();
  const MINUTE = 60_000;

  async function startAt(stored: string | null = null) {
    vi.setSystemTime(START);
    if (stored !== null) localStorage.setItem("bonko_paused_until", stored);
    const fake = await start();
    await elapse(SPLASH_MS);
    return fake;
  }

  it("30 minutes from the dashboard: until 15:00, nothing asked, then watching again by itself", async () => {
    const fake = await startAt();
    fireEvent.click(screen.getByRole("button", { name: "30m: Pause for 30 minutes" }));
    expect(screen.getByText("until 15:00")).toBeTruthy();
    expect(screen.getByText("Resume Guard")).toBeTruthy();
    expect(localStorage.getItem("bonko_paused_until")).toBe(
      JSON.stringify({ until: START + SPLASH_MS + 30 * MINUTE, since: START + SPLASH_MS }),
    );
    fake.clearCalls();
    await elapse(30 * MINUTE - 1);
    expect(fake.commands()).toStrictEqual([]);
    await elapse(1);
    expect(screen.getByText("Pause Session")).toBeTruthy();
    // The loop's next poll comes a full second after the pause.
    await elapse(1000);
    expect(localStorage.getItem("bonko_paused_until")).toBeNull();
    expect(fake.commands()).toStrictEqual(["report_status", "get_idle_time"]);
  });

  it("a stored end survives the restart, and the command line's resume ends it", async () => {
    const fake = await startAt(String(START + 45 * MINUTE));
    expect(screen.getByText("until 15:15")).toBeTruthy();
    expect(fake.callsOf("report_status")[0]?.args).toStrictEqual({
      isPaused: true,
      pausedUntil: START + 45 * MINUTE,
      nagsToday: 0,
    });
    act(() => {
      fake.emit("pause_request", { kind: "resume" });
    });
    expect(screen.getByText("Pause Session")).toBeTruthy();
    expect(localStorage.getItem("bonko_paused_until")).toBeNull();
  });

  it("every command-line request is answered with a report, even one that changes nothing", async () => {
    const fake = await startAt();
    const reports = () => fake.callsOf("report_status").length;
    const before = reports();
    act(() => {
      fake.emit("pause_request", { kind: "resume" });
    });
    await elapse(0);
    expect(reports()).toBe(before + 1);
    expect(fake.callsOf("report_status").at(-1)?.args).toStrictEqual({
      isPaused: false,
      pausedUntil: null,
      nagsToday: 0,
    });
  });

  it("the command line's pause for 90 s and until tomorrow show their ends", async () => {
    const fake = await startAt();
    act(() => {
      fake.emit("pause_request", { kind: "for", seconds: 90 });
    });
    expect(screen.getByText("until 14:31")).toBeTruthy();
    act(() => {
      fake.emit("pause_request", { kind: "tomorrow" });
    });
    expect(screen.getByText("until 06:00")).toBeTruthy();
    expect(fake.callsOf("report_status").at(-1)?.args).toStrictEqual({
      isPaused: true,
      pausedUntil: new Date(2026, 3, 15, 6, 0).getTime(),
      nagsToday: 0,
    });
  });
});

describe("the durable store through the shell", () => {
  async function startWithStore(fake = fakeBackend()) {
    const storage = await openDurableStorage(fake.backend.invoke, localStorage);
    render(<AppShell backend={fake.backend} storage={storage} />);
    await elapse(0);
    await elapse(SPLASH_MS);
    return fake;
  }
  const storedTexts = (fake: ReturnType<typeof fakeBackend>) =>
    fake.callsOf("store_values").map((call) => (call.args as CommandArgs["store_values"]).values);

  it("starts from the store's values where localStorage lost them", async () => {
    const fake = fakeBackend();
    fake.store.values = { bonko_theme: "light", bonko_slaps: "7" };
    await startWithStore(fake);
    expect(themeAttributes()).toStrictEqual(["light", "light"]);
    expect(tileValue("Slaps")).toBe("7");
    expect(localStorage.getItem("bonko_theme")).toBe("light");
    // Start-up writes at most the start values the store lacks, once.
    const written = storedTexts(fake);
    expect(written.length).toBeLessThanOrEqual(1);
    expect(Object.keys(written[0] ?? {})).not.toContain("bonko_theme");
    expect(Object.keys(written[0] ?? {})).not.toContain("bonko_slaps");
  });

  it("sends the theme, a timed pause and a nag the moment they happen", async () => {
    const fake = fakeBackend();
    fake.store.values = { bonko_idle_threshold: "10" };
    await startWithStore(fake);
    fireEvent.click(screen.getByRole("button", { name: "30m: Pause for 30 minutes" }));
    await elapse(0);
    expect(storedTexts(fake).at(-1)).toHaveProperty("bonko_paused_until");
    fireEvent.click(screen.getByRole("button", { name: "Resume Guard" }));
    await elapse(0);
    expect(storedTexts(fake).at(-1)).toStrictEqual({ bonko_paused_until: "" });

    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    fireEvent.click(screen.getByRole("button", { name: "Switch to light theme" }));
    await elapse(0);
    expect(storedTexts(fake).at(-1)).toStrictEqual({ bonko_theme: "light" });

    fake.answers.idle = 11;
    await elapse(1000);
    expect(fake.store.values.bonko_nags_total).toBe("1");
    // Today's row: one nag, no slap.
    expect(fake.store.values.bonko_history).toMatch(/^\{"\d{4}-\d\d-\d\d":\[1,0,/);
  });
});

describe("the volume and the output", () => {
  async function openSettings(fake = fakeBackend()) {
    await start(fake);
    await elapse(SPLASH_MS);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    await elapse(0);
    return fake;
  }
  const slider = () => screen.getByRole<HTMLInputElement>("slider", { name: "Volume" });

  it("pushes the stored volume and output from the start, full volume on the default when none", async () => {
    const fresh = await start();
    expect(fresh.callsOf("set_sound_output").map((call) => call.args)).toStrictEqual([{ volume: 100, output: "" }]);
    cleanup();

    localStorage.setItem("bonko_volume", "35");
    localStorage.setItem("bonko_output", "usb-headset");
    localStorage.setItem("bonko_output_name", "Headset");
    const fake = await openSettings();
    expect(fake.callsOf("set_sound_output")[0]?.args).toStrictEqual({ volume: 35, output: "usb-headset" });
    expect(screen.getByRole<HTMLSelectElement>("combobox", { name: "Output" }).selectedOptions[0]?.textContent).toBe(
      "Headset (not connected)",
    );
  });

  it("pushes and stores each step, and the preview once let go follows the last push", async () => {
    const fake = await openSettings();
    fake.clearCalls();
    fireEvent.pointerDown(slider());
    for (const value of ["80", "50"]) {
      fireEvent.change(slider(), { target: { value } });
      await elapse(0);
    }
    fireEvent.pointerUp(slider());
    await elapse(0);
    expect(fake.calls.map((call) => [call.cmd, call.args])).toStrictEqual([
      ["set_sound_output", { volume: 80, output: "" }],
      ["set_sound_output", { volume: 50, output: "" }],
      ["play_sound", { name: "bonkooo.mp3" }],
    ]);
    expect(localStorage.getItem("bonko_volume")).toBe("50");
  });

  it("stores a chosen device with its name, and the default as no device", async () => {
    const fake = fakeBackend();
    fake.answers.outputs = [{ id: "usb-headset", name: "Headset" }];
    await openSettings(fake);
    const box = screen.getByRole<HTMLSelectElement>("combobox", { name: "Output" });
    fireEvent.change(box, { target: { value: "usb-headset" } });
    await elapse(0);
    expect(fake.callsOf("set_sound_output").at(-1)?.args).toStrictEqual({ volume: 100, output: "usb-headset" });
    expect([localStorage.getItem("bonko_output"), localStorage.getItem("bonko_output_name")]).toStrictEqual([
      "usb-headset",
      "Headset",
    ]);
    fireEvent.change(box, { target: { value: "" } });
    await elapse(0);
    expect([localStorage.getItem("bonko_output"), localStorage.getItem("bonko_output_name")]).toStrictEqual(["", ""]);
  });
});
