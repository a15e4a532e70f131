// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { IdlePresetButtons } from "./IdlePresetButtons";

afterEach(cleanup);

describe("IdlePresetButtons", () => {
  it.each([
    ["10s", 10],
    ["30s", 30],
    ["1m", 60],
    ["3m", 180],
    ["5m", 300],
  ])("%s sets %i s and is marked when selected", (label, seconds) => {
    const setIdleThreshold = vi.fn();
    const { rerender } = render(<IdlePresetButtons idleThreshold={7} setIdleThreshold={setIdleThreshold} />);
    expect(screen.queryAllByRole("button", { pressed: true })).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(setIdleThreshold).toHaveBeenCalledWith(seconds);
    rerender(<IdlePresetButtons idleThreshold={seconds} setIdleThreshold={setIdleThreshold} />);
    expect(screen.getByRole("button", { pressed: true }).textContent).toBe(label);
  });
});
