// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { usePageVisibility, type VisibilityState } from "./usePageVisibility";

/** A document stand-in that counts how often a listener is added. */
class FakeDocument implements VisibilityState {
  visibilityState: DocumentVisibilityState = "hidden";
  readonly listeners = new Set<() => void>();
  adds = 0;
  addEventListener(_type: "visibilitychange", listener: () => void) {
    this.adds += 1;
    this.listeners.add(listener);
  }
  removeEventListener(_type: "visibilitychange", listener: () => void) {
    this.listeners.delete(listener);
  }
  become(state: DocumentVisibilityState) {
    this.visibilityState = state;
    act(() => {
      for (const listener of this.listeners) listener();
    });
  }
}

function Probe({ source, tick }: { source: VisibilityState; tick: number }) {
  const isVisible = usePageVisibility(source);
  return <output data-tick={tick}>{isVisible ? "visible" : "hidden"}</output>;
}

afterEach(cleanup);

describe("usePageVisibility", () => {
  it("follows the page and keeps one listener however often the caller renders", () => {
    const source = new FakeDocument();
    const { container, rerender } = render(<Probe source={source} tick={0} />);
    const shown = () => container.querySelector("output")?.textContent;
    expect(shown()).toBe("hidden");

    for (let tick = 1; tick <= 20; tick += 1) rerender(<Probe source={source} tick={tick} />);
    source.become("visible");
    expect(shown()).toBe("visible");
    source.become("hidden");
    expect(shown()).toBe("hidden");

    expect(source.adds).toBe(1);
    expect(source.listeners.size).toBe(1);
  });
});
