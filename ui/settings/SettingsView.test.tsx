// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import type { InterfaceSize } from "../backend/contract";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_WORKING_HOURS, type WorkingHoursChoice } from "../preferences/workingHours";
import { SOUND_CATALOGUE, type SoundEntry } from "../sounds/soundCatalogue";
import { fakeBackend } from "../testing/fakeBackend";
import { SettingsView } from "./SettingsView";

afterEach(cleanup);

interface Start {
  idleThreshold?: number;
  isMicSlapEnabled?: boolean;
  theme?: string;
  slaps?: number;
  nagsTotal?: number;
  streak?: number;
  isContrastAskedBySystem?: boolean;
}

/** The view over real state, as the shell holds it; every setter is also recorded. */
function show(start: Start = {}) {
  const seen = {
    thresholds: [] as number[],
    sensitivities: [] as number[],
    sizes: [] as InterfaceSize[],
    hours: [] as WorkingHoursChoice[],
  };
  const onBack = vi.fn(() => Promise.resolve());
  const onOpenHistory = vi.fn();
  const onPreview = vi.fn();
  const toggleTheme = vi.fn();
  function Harness() {
    const [idleThreshold, setIdleThreshold] = useState(start.idleThreshold ?? 180);
    const [isRepeatEnabled, setIsRepeatEnabled] = useState(true);
    const [isQuietDuringCalls, setIsQuietDuringCalls] = useState(true);
    const [isQuietDuringPresentations, setIsQuietDuringPresentations] = useState(true);
    const [isQuietWhileMediaPlays, setIsQuietWhileMediaPlays] = useState(false);
    const [isQuietInDoNotDisturb, setIsQuietInDoNotDisturb] = useState(true);
    const [workingHours, setWorkingHours] = useState(DEFAULT_WORKING_HOURS);
    const [activeSoundId, setActiveSoundId] = useState("default");
    const [sounds, setSounds] = useState<readonly SoundEntry[]>(SOUND_CATALOGUE);
    const [isMicSlapEnabled, setIsMicSlapEnabled] = useState(start.isMicSlapEnabled ?? false);
    const [micSensitivity, setMicSensitivity] = useState(0.5);
    const [isUsbMoanerEnabled, setIsUsbMoanerEnabled] = useState(false);
    const [interfaceSize, setInterfaceSize] = useState<InterfaceSize>(100);
    const [isVisualAlertEnabled, setIsVisualAlertEnabled] = useState(false);
    const [isHigherContrast, setIsHigherContrast] = useState(false);
    const [volume, setVolume] = useState(100);
    const [output, setOutput] = useState({ id: "", name: "" });
    const [isEvenLoudness, setIsEvenLoudness] = useState(true);
    return (
      <SettingsView
        backend={fakeBackend().backend}
        idle={{
          idleThreshold,
          setIdleThreshold: (seconds) => {
            seen.thresholds.push(seconds);
            setIdleThreshold(seconds);
          },
          isRepeatEnabled,
          setIsRepeatEnabled,
        }}
        presence={{
          isQuietDuringCalls,
          setIsQuietDuringCalls,
          isQuietDuringPresentations,
          setIsQuietDuringPresentations,
          isQuietWhileMediaPlays,
          setIsQuietWhileMediaPlays,
          isQuietInDoNotDisturb,
          setIsQuietInDoNotDisturb,
        }}
        hours={{
          workingHours,
          setWorkingHours: (choice) => {
            seen.hours.push(choice);
            setWorkingHours(choice);
          },
        }}
        detectors={{
          isMicSlapEnabled,
          setIsMicSlapEnabled,
          micSensitivity,
          setMicSensitivity: (sensitivity) => {
            seen.sensitivities.push(sensitivity);
            setMicSensitivity(sensitivity);
          },
          isUsbMoanerEnabled,
          setIsUsbMoanerEnabled,
        }}
        alerts={{ isVisualAlertEnabled, setIsVisualAlertEnabled }}
        soundOutput={{ volume, setVolume, output, setOutput }}
        playback={{ isEvenLoudness, setIsEvenLoudness }}
        library={{ activeSoundId, setActiveSoundId, sounds, setSounds }}
        appearance={{
          theme: start.theme ?? "dark",
          toggleTheme,
          isHigherContrast,
          setIsHigherContrast,
          interfaceSize,
          setInterfaceSize: (size) => {
            seen.sizes.push(size);
            setInterfaceSize(size);
          },
        }}
        isContrastAskedBySystem={start.isContrastAskedBySystem ?? false}
        slaps={start.slaps ?? 0}
        statistics={{ nagsTotal: start.nagsTotal ?? 0, streak: start.streak ?? 0 }}
        onOpenHistory={onOpenHistory}
        onBack={onBack}
        onPreview={onPreview}
      />
    );
  }
  render(<Harness />);
  return { seen, onBack, onOpenHistory, toggleTheme };
}

const customField = () => screen.getByRole<HTMLInputElement>("spinbutton", { name: "Custom" });
const pressedIn = (group: string) =>
  within(screen.getByRole("group", { name: group }))
    .queryAllByRole("button", { pressed: true })
    .map((button) => button.textContent);
const pressedPresets = () => pressedIn("Idle threshold");
const customBoxSelected = () => customField().closest(".custom-threshold--selected") !== null;

/** One change event per keystroke, each with the field's whole text so far. */
function typeInto(field: HTMLInputElement, texts: string[]) {
  for (const text of texts) fireEvent.change(field, { target: { value: text } });
}

describe("custom threshold field", () => {
  it.each([
    { typed: ["4", "45"], thresholds: [4, 45], shown: "45", presets: [], custom: true },
    { typed: ["3", "30"], thresholds: [3, 30], shown: "", presets: ["30s"], custom: false },
    { typed: ["1", "18", "180"], thresholds: [1, 18, 180], shown: "", presets: ["3m"], custom: false },
    { typed: ["1", "12", "12.7"], thresholds: [1, 12, 12], shown: "12", presets: [], custom: true },
    { typed: ["-5"], thresholds: [-5], shown: "-5", presets: [], custom: true },
    { typed: ["0"], thresholds: [0], shown: "0", presets: [], custom: true },
  ])("typing $typed sets $thresholds", ({ typed, thresholds, shown, presets, custom }) => {
    const { seen } = show();
    expect(customField().value).toBe("");
    expect(customField().placeholder).toBe("sec");
    typeInto(customField(), typed);
    expect(seen.thresholds).toStrictEqual(thresholds);
    expect(customField().value).toBe(shown);
    expect(pressedPresets()).toStrictEqual(presets);
    expect(customBoxSelected()).toBe(custom);
  });

  it.each(["", "-", "+"])("leaves the threshold and the number shown on %j", (text) => {
    const { seen } = show({ idleThreshold: 4 });
    expect(customField().value).toBe("4");
    typeInto(customField(), [text]);
    expect(seen.thresholds).toStrictEqual([]);
    expect(customField().value).toBe("4");
    expect(customBoxSelected()).toBe(true);
  });

  it("empties when a preset is picked after a custom value", () => {
    show({ idleThreshold: 45 });
    fireEvent.click(screen.getByRole("button", { name: "1m" }));
    expect(customField().value).toBe("");
    expect(pressedPresets()).toStrictEqual(["1m"]);
  });
});

describe("switches", () => {
  it.each(["Repeat Mode", "Slap Detection", "USB Sentinel", "Quiet in Do Not Disturb", "Working hours", "Even loudness"])(
    "%s flips each press",
    (name) => {
    show();
    const control = screen.getByRole("switch", { name });
    const start = control.getAttribute("aria-checked");
    fireEvent.click(control);
    expect(control.getAttribute("aria-checked")).not.toBe(start);
    fireEvent.click(control);
    expect(control.getAttribute("aria-checked")).toBe(start);
    },
  );

  it("repeat mode, Do Not Disturb and even loudness start on, the detectors and working hours off", () => {
    show();
    const names = ["Repeat Mode", "Quiet in Do Not Disturb", "Slap Detection", "USB Sentinel", "Working hours", "Even loudness"];
    const states = names.map((name) => screen.getByRole("switch", { name }).getAttribute("aria-checked"));
    expect(states).toStrictEqual(["true", "true", "false", "false", "false", "true"]);
  });
});

describe("working hours", () => {
  const pressedDays = () =>
    within(screen.getByRole("group", { name: "Days" }))
      .queryAllByRole("button", { pressed: true })
      .map((button) => button.querySelector(".visually-hidden")?.textContent);

  it("sets the days and times once on, and says the detectors are not affected", () => {
    const { seen } = show();
    const saturday = screen.getByRole("button", { name: "Saturday" });
    expect(saturday.hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByRole("switch", { name: "Working hours" }));
    expect(pressedDays()).toStrictEqual(["Monday", "Tuesday", "Wednesday", "Thursday", "Friday"]);
    fireEvent.click(saturday);
    fireEvent.click(screen.getByRole("button", { name: "Monday" }));
    expect(pressedDays()).toStrictEqual(["Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]);
    fireEvent.change(screen.getByLabelText("From"), { target: { value: "22:00" } });
    // A field emptied on the way to a new time changes nothing.
    fireEvent.change(screen.getByLabelText("To"), { target: { value: "" } });
    fireEvent.change(screen.getByLabelText("To"), { target: { value: "06:30" } });
    expect(seen.hours.at(-1)).toStrictEqual({ isOn: true, days: [2, 3, 4, 5, 6], from: "22:00", to: "06:30" });
    expect(seen.hours).toHaveLength(5);
    expect(screen.getByText(/the detectors keep following their own switches/)).toBeTruthy();
  });
});

describe("interface size", () => {
  it("offers the five sizes, starts at 100% and sets the one pressed", () => {
    const { seen } = show();
    const choices = within(screen.getByRole("group", { name: "Interface size" })).getAllByRole("button");
    expect(choices.map((button) => button.textContent)).toStrictEqual(["100%", "125%", "150%", "175%", "200%"]);
    expect(pressedIn("Interface size")).toStrictEqual(["100%"]);
    fireEvent.click(screen.getByRole("button", { name: "175%" }));
    expect(seen.sizes).toStrictEqual([175]);
    expect(pressedIn("Interface size")).toStrictEqual(["175%"]);
    expect(pressedPresets()).toStrictEqual(["3m"]);
  });
});

describe("sensitivity", () => {
  const slider = () => screen.queryByRole<HTMLInputElement>("slider", { name: "Sensitivity Threshold" });
  const note = "Lower value = hyper-sensitive. Detects desk slaps, claps, or shouting.";

  it("is shown only while slap detection is on, and keeps its value while hidden", () => {
    const { seen } = show();
    expect(slider()).toBeNull();
    expect(screen.queryByText(note)).toBeNull();
    fireEvent.click(screen.getByRole("switch", { name: "Slap Detection" }));
    expect(slider()?.getAttribute("aria-valuetext")).toBe("50%");
    expect(screen.getByText("50%")).toBeTruthy();
    expect(screen.getByText(note)).toBeTruthy();

    const range = slider();
    if (!range) throw new Error("no slider");
    expect([range.min, range.max, range.step]).toStrictEqual(["0.01", "0.99", "0.01"]);
    expect(screen.getByRole("slider", { description: note })).toBe(range);
    for (const value of ["0.51", "0.52", "0.99"]) fireEvent.change(range, { target: { value } });
    expect(seen.sensitivities).toStrictEqual([0.51, 0.52, 0.99]);
    expect(screen.getByText("1%")).toBeTruthy();

    fireEvent.click(screen.getByRole("switch", { name: "Slap Detection" }));
    expect(slider()).toBeNull();
    fireEvent.click(screen.getByRole("switch", { name: "Slap Detection" }));
    expect(slider()?.value).toBe("0.99");
    expect(slider()?.getAttribute("aria-valuetext")).toBe("1%");
  });
});

describe("header, tiles and footer", () => {
  it("shows the counts it is given", () => {
    show({ slaps: 57, nagsTotal: 1024, streak: 3 });
    const tile = (label: string) => screen.getByText(label).nextElementSibling?.textContent;
    expect([tile("Idle Alerts"), tile("Total Slaps"), tile("Day Streak")]).toStrictEqual(["1024", "57", "3"]);
    expect(screen.getByText("🔥")).toBeTruthy();
    const texts = ["Performance Tuning", "Global Timer", "When to start roasted", "BONKO SECURED SYSTEM – 2026"];
    for (const text of texts) expect(screen.getByText(text)).toBeTruthy();
    const sections = screen.getAllByRole("heading", { level: 2 }).map((heading) => heading.textContent);
    expect(sections).toStrictEqual([
      "Idle Detection",
      "Alerts",
      "Sound",
      "Presence",
      "Working Hours",
      "Advanced Detection",
      "Roast Library",
      "Startup",
      "Appearance",
    ]);
  });

  it.each([
    ["Idle Alerts: 5", "nags"],
    ["Total Slaps: 2", "slaps"],
    ["Day Streak: 9", "focus"],
  ])("the tile %j is a button that opens the history of %s", (name, series) => {
    const { onOpenHistory, onBack } = show({ nagsTotal: 5, slaps: 2, streak: 9 });
    fireEvent.click(screen.getByRole("button", { name }));
    expect(onOpenHistory.mock.calls).toStrictEqual([[series]]);
    expect(onBack).not.toHaveBeenCalled();
  });

  it.each([
    ["dark", "Switch to light theme", "lucide-sun"],
    ["light", "Switch to dark theme", "lucide-moon"],
  ])("in the %s theme the theme button reads %j", (theme, name, iconClass) => {
    const { toggleTheme } = show({ theme });
    const button = screen.getByRole("button", { name });
    expect(button.querySelector("svg")?.classList.contains(iconClass)).toBe(true);
    fireEvent.click(button);
    expect(toggleTheme).toHaveBeenCalledTimes(1);
  });

  it.each(["Save", "Back"])("%s leaves through onBack", (name) => {
    const { onBack } = show();
    fireEvent.click(screen.getByRole("button", { name }));
    expect(onBack).toHaveBeenCalledTimes(1);
  });
});
