// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { elapse } from "../testing/elapse";
import { fakeBackend } from "../testing/fakeBackend";
import { AppShell } from "./AppShell";
import { SPLASH_MS } from "./useSplash";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 2, 10, 9, 0, 0));
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** The settings view, after a splash in which the user was away (no focus, no nag). */
async function openSettings() {
  const fake = fakeBackend();
  fake.answers.idle = 30;
  render(<AppShell backend={fake.backend} storage={localStorage} />);
  await elapse(0);
  await elapse(SPLASH_MS);
  fireEvent.click(screen.getByRole("button", { name: "Settings" }));
  return fake;
}

const tileValue = (label: string) => screen.getByText(label).nextElementSibling?.textContent;
const storedHistory = () => JSON.parse(localStorage.getItem("bonko_history") ?? "{}") as Record<string, number[]>;

describe("the statistics in the shell", () => {
  it("show the stored counts, count a nag, and open the chart from a tile", async () => {
    localStorage.setItem("bonko_nags_total", "41");
    localStorage.setItem("bonko_slaps", "6");
    localStorage.setItem("bonko_history", '{"2026-03-08":[2,0,60],"2026-03-09":[5,1,600],"2026-03-10":[1,0,0]}');
    const fake = await openSettings();
    expect([tileValue("Idle Alerts"), tileValue("Total Slaps"), tileValue("Day Streak")]).toStrictEqual(["41", "6", "2"]);

    fake.answers.idle = 180;
    await elapse(1000);
    expect(fake.callsOf("play_sound")).toHaveLength(1);
    expect(tileValue("Idle Alerts")).toBe("42");
    expect(localStorage.getItem("bonko_nags_total")).toBe("42");
    expect(storedHistory()["2026-03-10"]).toStrictEqual([2, 0, 0]);

    fake.clearCalls();
    fireEvent.click(screen.getByRole("button", { name: "Idle Alerts: 42" }));
    await elapse(0);
    // Leaving the settings silences a preview first, as the back button does.
    expect(fake.commands()).toContain("stop_sound");
    const bars = screen.getAllByRole("img");
    expect(bars).toHaveLength(14);
    expect(screen.getByRole("group", { name: "Nags per day" })).toBeTruthy();
    fireEvent.focus(bars[12] as Element);
    expect(document.querySelector(".day-chart__readout")?.textContent).toBe("Mon 9 Mar: 5 nags, 1 slap, 10m focus");
    expect(document.querySelector(".day-chart__value")?.textContent).toBe("5");

    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(screen.getByRole("heading", { name: "Settings" })).toBeTruthy();
  });

  it("count the nag loop's active polls and the slaps into today, and start a streak", async () => {
    const fake = await openSettings();
    expect(tileValue("Day Streak")).toBe("0");
    fake.answers.idle = 0;
    await elapse(3000);
    expect(tileValue("Day Streak")).toBe("1");
    act(() => {
      fake.emit("slap");
    });
    expect(tileValue("Total Slaps")).toBe("1");
    await elapse(2000);
    act(() => {
      document.dispatchEvent(new Event("visibilitychange"));
    });
    expect(storedHistory()).toStrictEqual({ "2026-03-10": [0, 1, 5] });

    fireEvent.click(screen.getByRole("button", { name: "Total Slaps: 1" }));
    await elapse(0);
    expect(screen.getByRole("button", { name: "Slaps", pressed: true })).toBeTruthy();
    expect(document.querySelector(".day-chart__readout")?.textContent).toBe("Tue 10 Mar: 0 nags, 1 slap, 5s focus");
  });
});
