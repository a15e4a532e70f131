// @vitest-environment happy-dom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { HeldWhileHidden } from "./HeldWhileHidden";

afterEach(cleanup);

describe("HeldWhileHidden", () => {
  it("draws what it is given first, holds it while hidden and catches up when shown", () => {
    const at = (isPageVisible: boolean, nags: number) => (
      <HeldWhileHidden isPageVisible={isPageVisible}>
        <output>{nags}</output>
      </HeldWhileHidden>
    );
    const { container, rerender } = render(at(false, 1));
    const shown = () => container.querySelector("output")?.textContent;
    // A page started hidden in the tray still has its first drawing.
    expect(shown()).toBe("1");

    rerender(at(false, 2));
    rerender(at(false, 3));
    expect(shown()).toBe("1");

    rerender(at(true, 3));
    expect(shown()).toBe("3");
    rerender(at(true, 4));
    expect(shown()).toBe("4");

    rerender(at(false, 5));
    expect(shown()).toBe("4");
  });
});
