// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { type DayStat, dayKeyOfNumber, dayNumber } from "./dayHistory";
import { HistoryView } from "./HistoryView";

afterEach(cleanup);

/** 14 days ending 2026-03-10; day i has i nags, one slap every other day and i minutes of focus. */
const DAYS: DayStat[] = Array.from({ length: 14 }, (_, index) => ({
  day: dayKeyOfNumber((dayNumber("2026-03-10") ?? 0) - 13 + index),
  nags: index,
  slaps: index % 2,
  focus: index * 60,
}));

function show(initialSeries: "nags" | "slaps" | "focus" = "nags") {
  const onBack = vi.fn();
  render(<HistoryView days={DAYS} initialSeries={initialSeries} onBack={onBack} />);
  return { onBack };
}

const bars = () => screen.getAllByRole("img");
const readout = () => document.querySelector(".day-chart__readout")?.textContent;
const shownValue = () => document.querySelector(".day-chart__value")?.textContent ?? null;
const pressed = () => screen.getAllByRole("button", { pressed: true }).map((button) => button.textContent);

describe("the history view", () => {
  it("draws one bar a day, each named with all its figures and titled for hover", () => {
    show();
    expect(screen.getByRole("group", { name: "Nags per day" })).toBeTruthy();
    expect(bars()).toHaveLength(14);
    expect(bars()[0]?.getAttribute("aria-label")).toBe("Wed 25 Feb: 0 nags, 0 slaps, 0s focus");
    expect(bars()[13]?.querySelector("title")?.textContent).toBe("Tue 10 Mar: 13 nags, 1 slap, 13m focus");
    // Today's figures until a bar is looked at; no figure above a bar yet.
    expect(readout()).toBe("Tue 10 Mar: 13 nags, 1 slap, 13m focus");
    expect(shownValue()).toBeNull();
    expect(screen.getByText("91 nags")).toBeTruthy();
  });

  it("shows a bar's figures on focus and on hover, and today's again after", () => {
    show("focus");
    fireEvent.focus(bars()[3] as Element);
    expect(readout()).toBe("Sat 28 Feb: 3 nags, 1 slap, 3m focus");
    expect(shownValue()).toBe("3m");
    fireEvent.blur(bars()[3] as Element);
    expect(readout()).toBe("Tue 10 Mar: 13 nags, 1 slap, 13m focus");
    fireEvent.mouseEnter(bars()[12] as Element);
    expect([readout(), shownValue()]).toStrictEqual(["Mon 9 Mar: 12 nags, 0 slaps, 12m focus", "12m"]);
    fireEvent.mouseLeave(bars()[12] as Element);
    expect(shownValue()).toBeNull();
  });

  it("is one tab stop, today's bar, and the arrow keys go from day to day", () => {
    show();
    const tabStops = () => bars().flatMap((bar, index) => (bar.getAttribute("tabindex") === "0" ? [index] : []));
    expect(tabStops()).toStrictEqual([13]);
    for (const [key, stop] of [
      ["ArrowLeft", 12],
      ["Home", 0],
      ["ArrowLeft", 0],
      ["ArrowRight", 1],
      ["End", 13],
      ["ArrowRight", 13],
    ] as const) {
      const from = bars()[tabStops()[0] ?? 0] as Element;
      fireEvent.keyDown(from, { key });
      expect(tabStops(), key).toStrictEqual([stop]);
    }
  });

  it.each([
    ["nags", "Nags", "91 nags", "Nags per day"],
    ["slaps", "Slaps", "7 slaps", "Slaps per day"],
    ["focus", "Focus", "1.5h focus", "Focus per day"],
  ] as const)("opened on %s shows that series first", (series, button, total, chart) => {
    show(series);
    expect(pressed()).toStrictEqual([button]);
    expect(screen.getByText(total)).toBeTruthy();
    expect(screen.getByRole("group", { name: chart })).toBeTruthy();
  });

  it("switches series with its buttons, and goes back", () => {
    const { onBack } = show();
    fireEvent.click(screen.getByRole("button", { name: "Slaps" }));
    expect(pressed()).toStrictEqual(["Slaps"]);
    expect(screen.getByRole("group", { name: "Slaps per day" })).toBeTruthy();
    const heights = [...document.querySelectorAll(".day-chart__fill")].map((bar) => bar.getAttribute("height"));
    expect(heights).toHaveLength(7);
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(onBack).toHaveBeenCalledTimes(1);
  });
});
