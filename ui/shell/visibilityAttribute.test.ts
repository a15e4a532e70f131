import { describe, expect, it } from "vitest";
import { VISIBILITY_ATTRIBUTE, type VisibilitySource, mirrorVisibility } from "./visibilityAttribute";

function fakeDocument(initial: DocumentVisibilityState) {
  const attributes = new Map<string, string>();
  const listeners = new Set<() => void>();
  const source = {
    visibilityState: initial,
    documentElement: {
      setAttribute: (name: string, value: string) => {
        attributes.set(name, value);
      },
    },
    addEventListener: (_type: "visibilitychange", listener: () => void) => {
      listeners.add(listener);
    },
    removeEventListener: (_type: "visibilitychange", listener: () => void) => {
      listeners.delete(listener);
    },
  } satisfies VisibilitySource;
  const becomes = (state: DocumentVisibilityState) => {
    source.visibilityState = state;
    for (const listener of listeners) listener();
  };
  return { source, becomes, shown: () => attributes.get(VISIBILITY_ATTRIBUTE), listeners };
}

describe("mirrorVisibility", () => {
  it.each(["hidden", "visible"] as const)("marks a page that starts %s at once", (state) => {
    const page = fakeDocument(state);
    mirrorVisibility(page.source);
    expect(page.shown()).toBe(state);
  });

  it("follows every change until stopped, then leaves the last mark", () => {
    const page = fakeDocument("hidden");
    const stop = mirrorVisibility(page.source);
    page.becomes("visible");
    expect(page.shown()).toBe("visible");
    page.becomes("hidden");
    expect(page.shown()).toBe("hidden");
    stop();
    expect(page.listeners.size).toBe(0);
    page.becomes("visible");
    expect(page.shown()).toBe("hidden");
  });
});
