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

/** A `prefers-reduced-motion` query whose answer the test changes, telling its listeners. */
function fakeMotionPreference(isReduced: boolean) {
  const listeners = new Set<() => void>();
  let matches = isReduced;
  vi.spyOn(window, "matchMedia").mockImplementation(
    (query: string) =>
      ({
        get matches() {
          return query.includes("reduce") && matches;
        },
        media: query,
        addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
        removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
      }) as unknown as MediaQueryList,
  );
  return {
    change(reduced: boolean) {
      matches = reduced;
      act(() => {
        for (const listener of listeners) listener();
      });
    },
  };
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
    fakeMotionPreference(true);
    const { container } = render(<Probe />);
    expect(vi.getTimerCount()).toBe(0);
    advance(1_000);
    expect(shownStep(container)).toBe(0);
  });

  it("stops at the first step when the ask for less motion comes while it runs, and goes on after", () => {
    const preference = fakeMotionPreference(false);
    const { container } = render(<Probe />);
    advance(350);
    expect(shownStep(container)).toBe(3);
    preference.change(true);
    expect(shownStep(container)).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
    advance(1_000);
    expect(shownStep(container)).toBe(0);
    preference.change(false);
    advance(100);
    expect(shownStep(container)).toBe(1);
  });

  it("leaves no timer behind when unmounted", () => {
    const { unmount } = render(<Probe />);
    advance(150);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
