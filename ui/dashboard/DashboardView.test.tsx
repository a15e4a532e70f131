// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { NOT_QUIET } from "../nag/quiet";
import { DashboardView, type DashboardViewProps } from "./DashboardView";

afterEach(cleanup);

function show(overrides: Partial<DashboardViewProps> = {}) {
  const props: DashboardViewProps = {
    idleSeconds: 0,
    quiet: NOT_QUIET,
    nags: 0,
    slaps: 0,
    focusTime: 0,
    isPaused: false,
    pausedUntil: null,
    onOpenSettings: vi.fn(),
    onPreview: vi.fn(),
    onPause: vi.fn(),
    onTimedPause: vi.fn(),
    ...overrides,
  };
  const view = render(<DashboardView {...props} />);
  return { props, view };
}

const barsShown = (container: HTMLElement) => container.querySelectorAll(".activity-bars__bar").length;

describe("DashboardView", () => {
  it("says why it keeps quiet under the idle time, and nothing while paused", () => {
    const { view } = show({ idleSeconds: 75, quiet: { reason: "hours", until: "09:00" } });
    expect(screen.getByText("IDLE FOR 00:01:15")).toBeTruthy();
    expect(screen.getByText("Quiet until 09:00 (working hours)")).toBeTruthy();
    view.rerender(<DashboardView {...show().props} isPaused quiet={{ reason: "dnd", until: null }} />);
    expect(screen.queryByText("Quiet: Do Not Disturb")).toBeNull();
  });

  it("shows no quiet line while Bonko may nag", () => {
    const { view } = show();
    expect(view.container.querySelector(".dashboard__quiet")).toBeNull();
  });

  it("shows the watching look with the idle time and the counters", () => {
    const { view } = show({ idleSeconds: 3725, nags: 4, slaps: 12, focusTime: 750 });
    for (const text of ["Actively Watching", "Focused Mode", "IDLE FOR 01:02:05", "Pause Session", "12", "4", "12m"]) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    expect(screen.getByText("BONKO SYSTEM – RELEASE 2026.04")).toBeTruthy();
    expect(barsShown(view.container)).toBe(3);
  });

  it("shows the resting look while paused, whatever the idle time", () => {
    const { view } = show({ isPaused: true, idleSeconds: 99 });
    for (const text of ["Monitoring Paused", "Resting...", "TIMER STANDBY", "Resume Guard"]) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    expect(screen.queryByText(/IDLE FOR/)).toBeNull();
    expect(barsShown(view.container)).toBe(0);
    expect(view.container.querySelector(".dashboard--paused")).not.toBeNull();
  });

  it("names every button and hands each press to its operation", () => {
    const { props } = show();
    const buttons = screen.getAllByRole("button");
    expect(buttons.map((button) => button.getAttribute("aria-label") ?? button.textContent)).toStrictEqual([
      "Settings",
      "Preview Roast",
      "Pause Session",
      "30m: Pause for 30 minutes",
      "1h: Pause for 1 hour",
      "Tomorrow: Pause until tomorrow 06:00",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    fireEvent.click(screen.getByRole("button", { name: "Preview Roast" }));
    fireEvent.click(screen.getByRole("button", { name: "Pause Session" }));
    expect(props.onOpenSettings).toHaveBeenCalledOnce();
    expect(props.onPreview).toHaveBeenCalledOnce();
    expect(props.onPause).toHaveBeenCalledOnce();
    expect(props.onTimedPause).not.toHaveBeenCalled();
  });

  it.each([
    { name: "30m: Pause for 30 minutes", label: "30m", request: { kind: "for", seconds: 1800 } },
    { name: "1h: Pause for 1 hour", label: "1h", request: { kind: "for", seconds: 3600 } },
    { name: "Tomorrow: Pause until tomorrow 06:00", label: "Tomorrow", request: { kind: "tomorrow" } },
  ])("offers a timed pause labelled $label that asks for $request", ({ name, label, request }) => {
    const { props } = show();
    const button = screen.getByRole("button", { name });
    expect(button.textContent).toBe(label);
    fireEvent.click(button);
    expect(props.onTimedPause).toHaveBeenCalledExactlyOnceWith(request);
    expect(props.onPause).not.toHaveBeenCalled();
  });

  const text = (container: HTMLElement, selector: string) => container.querySelector(selector)?.textContent ?? null;
  const at = (...parts: [number, number, number, number, number, number]) => new Date(...parts).getTime();

  it.each([
    { what: "watching", isPaused: false, pausedUntil: null, choices: 3, end: null },
    { what: "paused without an end", isPaused: true, pausedUntil: null, choices: 0, end: null },
    { what: "timed", isPaused: true, pausedUntil: at(2026, 3, 14, 9, 5, 40), choices: 0, end: "until 09:05" },
    { what: "timed", isPaused: true, pausedUntil: at(2026, 11, 31, 23, 59, 59), choices: 0, end: "until 23:59" },
  ])("$what: $choices timed choices, end $end, the pause button as ever", ({ isPaused, pausedUntil, choices, end }) => {
    const { view } = show({ isPaused, pausedUntil });
    expect(screen.queryAllByRole("button", { name: /: Pause (for|until)/ })).toHaveLength(choices);
    expect(text(view.container, ".dashboard__pause-end")).toBe(end);
    expect(text(view.container, ".dashboard__pause")).toBe(isPaused ? "Resume Guard" : "Pause Session");
    expect(text(view.container, ".dashboard__idle-text")).toBe(isPaused ? "TIMER STANDBY" : "IDLE FOR 00:00:00");
  });
});
