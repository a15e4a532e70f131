// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAnimationStep } from "./useAnimationStep";

function Probe() {
  return <output>{useAnimationStep(100)}</output>;
}

const shownStep = (container: HTMLElement) => Number(container.querySelector("output")?.textContent);

function setVisibility(state: DocumentVisibilityState) {
  Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
  act(() => {
    document.dispatchEvent(new Event("visibilitychange"));
  });
}

function advance(ms: number) {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("useAnimationStep", () => {
  it("counts whole steps from mount, waking once per step", () => {
    const { container } = render(<Probe />);
    expect(shownStep(container)).toBe(0);
    advance(99);
    expect(shownStep(container)).toBe(0);
    advance(1);
    expect(shownStep(container)).toBe(1);
    advance(250);
    expect(shownStep(container)).toBe(3);
    expect(vi.getTimerCount()).toBe(1);
  });

  it("holds no timer while the page is hidden and catches up with the clock when shown", () => {
    const { container } = render(<Probe />);
    advance(230);
    setVisibility("hidden");
    expect(vi.getTimerCount()).toBe(0);
    advance(5_000);
    expect(shownStep(container)).toBe(2);
    setVisibility("visible");
    // 5.23 s after mount: the next step, 53, is 70 ms away.
    advance(69);
    expect(shownStep(container)).toBe(2);
    advance(1);
    expect(shownStep(container)).toBe(53);
  });

  it("stays at the first step for users who asked for less motion", () => {
    vi.spyOn(window, "matchMedia").mockImplementation(
      (query: string) => ({ matches: query.includes("reduce"), media: query }) as MediaQueryList,
    );
    const { container } = render(<Probe />);
    expect(vi.getTimerCount()).toBe(0);
    advance(1_000);
    expect(shownStep(container)).toBe(0);
  });

  it("leaves no timer behind when unmounted", () => {
    const { unmount } = render(<Probe />);
    advance(150);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
