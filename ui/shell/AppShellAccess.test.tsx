// @vitest-environment happy-dom
// What assistive technology and the keyboard get from the shell: the live
// region's messages as things change, where the focus goes between views,
// Escape, and the higher-contrast look.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { elapse } from "../testing/elapse";
import { fakeBackend } from "../testing/fakeBackend";
import { AppShell } from "./AppShell";
import { SPLASH_MS } from "./useSplash";

// 2026-04-14 14:30 local time.
const START = new Date(2026, 3, 14, 14, 30).getTime();
const MINUTE = 60_000;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
  localStorage.clear();
  document.documentElement.removeAttribute("data-contrast");
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function startDashboard(fake = fakeBackend()) {
  render(<AppShell backend={fake.backend} storage={localStorage} />);
  await elapse(0);
  await elapse(SPLASH_MS);
  return fake;
}

const said = () => screen.getByRole("status").textContent;
const focused = () => document.activeElement;

describe("the live region", () => {
  it("is there, silent, as the dashboard shows", async () => {
    await startDashboard();
    expect(screen.getByRole("status").getAttribute("aria-live")).toBe("polite");
    expect(said()).toBe("");
  });

  it("says each nag, as a new message each time", async () => {
    const fake = fakeBackend();
    fake.answers.idle = 180;
    await startDashboard(fake);
    await elapse(1000);
    expect(said()).toBe("Idle for 3 minutes");
    const first = screen.getByRole("status").firstElementChild;
    // With repeat mode the next nag comes one threshold later, once the first has played.
    fake.answers.idle = 181;
    await elapse(1000);
    fake.answers.idle = 360;
    await elapse(1000);
    expect(said()).toBe("Idle for 6 minutes");
    expect(screen.getByRole("status").firstElementChild).not.toBe(first);
  });

  it("shows and says why Bonko keeps quiet, and when it stops", async () => {
    const fake = fakeBackend();
    fake.answers.idle = 200;
    fake.answers.quiet = { quiet: "hours", quietUntil: "09:00", nagsHeld: true };
    await startDashboard(fake);
    await elapse(1000);
    const quietLine = () => document.querySelector(".dashboard__quiet")?.textContent ?? null;
    expect(quietLine()).toBe("Quiet until 09:00 (working hours)");
    expect(said()).toBe("Quiet until 09:00 (working hours)");
    expect(fake.callsOf("play_sound")).toStrictEqual([]);

    // The hours begin: the user idle past the threshold is nagged at once.
    fake.answers.quiet = { quiet: null, quietUntil: null, nagsHeld: false };
    fake.answers.idle = 201;
    await elapse(1000);
    expect(quietLine()).toBeNull();
    expect(fake.callsOf("play_sound")).toHaveLength(1);
    expect(said()).toBe("Idle for 3 minutes 21 seconds");
  });

  it("says a pause, its resumption, a timed pause and that pause's end", async () => {
    await startDashboard();
    fireEvent.click(screen.getByRole("button", { name: "Pause Session" }));
    await elapse(0);
    expect(said()).toBe("Paused");
    fireEvent.click(screen.getByRole("button", { name: "Resume Guard" }));
    await elapse(0);
    expect(said()).toBe("Resumed, watching again");
    fireEvent.click(screen.getByRole("button", { name: "30m: Pause for 30 minutes" }));
    await elapse(0);
    expect(said()).toBe("Paused until 15:00");
    await elapse(30 * MINUTE);
    expect(said()).toBe("The pause until 15:00 is over, watching again");
  });

  it("says a pause asked for from the command line", async () => {
    const fake = await startDashboard();
    act(() => {
      fake.emit("pause_request", { kind: "tomorrow" });
    });
    await elapse(0);
    expect(said()).toBe("Paused until 06:00");
  });

  it("says a sound chosen, one deleted and one imported in the library", async () => {
    const fake = await startDashboard();
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    fireEvent.click(screen.getByRole("button", { name: "Select 🐐 Goat" }));
    await elapse(0);
    expect(said()).toBe("Selected 🐐 Goat");
    fireEvent.click(screen.getByRole("button", { name: "Delete 💨 Fart" }));
    await elapse(0);
    expect(said()).toBe("Deleted 💨 Fart");
    fake.dialog.answer = "/home/ana/roasts/boss.wav";
    fireEvent.click(screen.getByRole("button", { name: /Import Customs/ }));
    await elapse(0);
    expect(said()).toBe("Imported boss.wav");
  });
});

describe("the focus between views", () => {
  it("a timed pause hands the focus to the button that resumes", async () => {
    await startDashboard();
    const choice = screen.getByRole("button", { name: "1h: Pause for 1 hour" });
    choice.focus();
    fireEvent.click(choice);
    await elapse(0);
    expect(focused()?.textContent).toBe("Resume Guard");
  });

  it("entering a view focuses its heading; Escape and the back buttons return to the opener", async () => {
    await startDashboard();
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(focused()).toBe(screen.getByRole("heading", { name: "Settings", level: 1 }));

    fireEvent.click(screen.getByRole("button", { name: "Total Slaps: 0" }));
    await elapse(0);
    expect(focused()).toBe(screen.getByRole("heading", { name: "History", level: 1 }));
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(focused()).toBe(screen.getByRole("button", { name: "Total Slaps: 0" }));

    fireEvent.click(screen.getByRole("button", { name: "Idle Alerts: 0" }));
    await elapse(0);
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(focused()).toBe(screen.getByRole("button", { name: "Idle Alerts: 0" }));

    fireEvent.keyDown(document.body, { key: "Escape" });
    await elapse(0);
    expect(screen.getByText("Focused Mode")).toBeTruthy();
    expect(focused()).toBe(screen.getByRole("button", { name: "Settings" }));
  });

  it("Escape on the dashboard does nothing, and a key handled already is left alone", async () => {
    await startDashboard();
    fireEvent.keyDown(document.body, { key: "Escape" });
    await elapse(0);
    expect(screen.getByText("Focused Mode")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    const handled = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    handled.preventDefault();
    document.body.dispatchEvent(handled);
    await elapse(0);
    expect(screen.getByRole("heading", { name: "Settings", level: 1 })).toBeTruthy();
  });
});

describe("the higher-contrast look", () => {
  const contrastSwitch = () => screen.getByRole("switch", { name: "Higher contrast" });

  it("is chosen in Settings, stored, and taken again at the next start", async () => {
    await startDashboard();
    expect(document.documentElement.getAttribute("data-contrast")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(contrastSwitch().getAttribute("aria-checked")).toBe("false");
    fireEvent.click(contrastSwitch());
    await elapse(0);
    expect(document.documentElement.getAttribute("data-contrast")).toBe("more");
    expect(localStorage.getItem("bonko_higher_contrast")).toBe("true");
    cleanup();
    document.documentElement.removeAttribute("data-contrast");
    await startDashboard();
    expect(document.documentElement.getAttribute("data-contrast")).toBe("more");
  });

  it.each(["(prefers-contrast: more)", "(forced-colors: active)"])(
    "follows the desktop's %s, which the switch cannot turn off",
    async (query) => {
      vi.spyOn(window, "matchMedia").mockImplementation(
        (asked) =>
          ({
            matches: asked === query,
            media: asked,
            addEventListener: () => undefined,
            removeEventListener: () => undefined,
          }) as unknown as MediaQueryList,
      );
      await startDashboard();
      expect(document.documentElement.getAttribute("data-contrast")).toBe("more");
      fireEvent.click(screen.getByRole("button", { name: "Settings" }));
      expect(contrastSwitch().getAttribute("aria-checked")).toBe("true");
      expect(contrastSwitch().hasAttribute("disabled")).toBe(true);
      expect(localStorage.getItem("bonko_higher_contrast")).toBe("false");
    },
  );
});
