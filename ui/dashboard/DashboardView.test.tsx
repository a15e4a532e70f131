// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DashboardView, type DashboardViewProps } from "./DashboardView";

afterEach(cleanup);

function show(overrides: Partial<DashboardViewProps> = {}) {
  const props: DashboardViewProps = {
    idleSeconds: 0,
    nags: 0,
    slaps: 0,
    focusTime: 0,
    isPaused: false,
    onOpenSettings: vi.fn(),
    onPreview: vi.fn(),
    onPause: vi.fn(),
    ...overrides,
  };
  const view = render(<DashboardView {...props} />);
  return { props, view };
}

const barsShown = (container: HTMLElement) => container.querySelectorAll(".activity-bars__bar").length;

describe("DashboardView", () => {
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
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    fireEvent.click(screen.getByRole("button", { name: "Preview Roast" }));
    fireEvent.click(screen.getByRole("button", { name: "Pause Session" }));
    expect(props.onOpenSettings).toHaveBeenCalledOnce();
    expect(props.onPreview).toHaveBeenCalledOnce();
    expect(props.onPause).toHaveBeenCalledOnce();
  });
});
