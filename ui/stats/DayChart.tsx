import { type KeyboardEvent, useRef, useState } from "react";
import {
  type ChartSeries,
  barHeights,
  dayOfMonth,
  describeDay,
  seriesText,
  seriesValue,
} from "./chartBars";
import type { DayStat } from "./dayHistory";

export interface DayChartProps {
  /** Oldest first; the last is today. */
  days: readonly DayStat[];
  series: ChartSeries;
  /** The chart's accessible name. */
  label: string;
}

const WIDTH = 280;
const HEIGHT = 190;
const BAR_WIDTH = 12;
const PLOT_TOP = 16;
const PLOT_BOTTOM = HEIGHT - 16;
const MIN_BAR = 3;

/**
 * The days as bars of one series. Each bar's figures show on hover (its
 * title) and on keyboard focus (the figure above it and the line below); the
 * bars are one tab stop, the arrow keys going from day to day.
 */
export function DayChart({ days, series, label }: DayChartProps) {
  const lastIndex = days.length - 1;
  const slot = WIDTH / Math.max(days.length, 1);
  const [tabStop, setTabStop] = useState(lastIndex);
  const [active, setActive] = useState<number | null>(null);
  const bars = useRef<(SVGGElement | null)[]>([]);
  const heights = barHeights(
    days.map((stat) => seriesValue(stat, series)),
    PLOT_BOTTOM - PLOT_TOP,
    MIN_BAR,
  );
  const shown = days[active ?? lastIndex];

  const moveFocus = (event: KeyboardEvent, from: number) => {
    const to = { ArrowLeft: from - 1, ArrowRight: from + 1, Home: 0, End: lastIndex }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    const next = Math.min(Math.max(to, 0), lastIndex);
    setTabStop(next);
    bars.current[next]?.focus();
  };

  return (
    <div className="day-chart">
      <svg
        className={`day-chart__plot day-chart--${series}`}
        viewBox={`0 0 ${WIDTH} ${HEIGHT}`}
        role="group"
        aria-label={label}
      >
        <line className="day-chart__baseline" x1={0} x2={WIDTH} y1={PLOT_BOTTOM + 0.5} y2={PLOT_BOTTOM + 0.5} />
        {days.map((stat, index) => {
          const height = heights[index] ?? 0;
          const x = index * slot;
          const text = describeDay(stat);
          const classes = [
            "day-chart__bar",
            index === lastIndex ? "day-chart__bar--today" : "",
            index === active ? "day-chart__bar--active" : "",
          ].filter(Boolean);
          return (
            <g
              key={stat.day}
              ref={(element) => {
                bars.current[index] = element;
              }}
              className={classes.join(" ")}
              role="img"
              aria-label={text}
              tabIndex={index === tabStop ? 0 : -1}
              onFocus={() => {
                setTabStop(index);
                setActive(index);
              }}
              onBlur={() => {
                setActive(null);
              }}
              onMouseEnter={() => {
                setActive(index);
              }}
              onMouseLeave={() => {
                setActive(null);
              }}
              onKeyDown={(event) => {
                moveFocus(event, index);
              }}
            >
              <title>{text}</title>
              <rect className="day-chart__hit" x={x + 1} y={1} width={slot - 2} height={HEIGHT - 2} rx={4} />
              {height > 0 ? (
                <rect
                  className="day-chart__fill"
                  x={x + (slot - BAR_WIDTH) / 2}
                  y={PLOT_BOTTOM - height}
                  width={BAR_WIDTH}
                  height={height}
                  rx={2}
                />
              ) : (
                <rect
                  className="day-chart__empty"
                  x={x + (slot - BAR_WIDTH) / 2}
                  y={PLOT_BOTTOM - 1}
                  width={BAR_WIDTH}
                  height={1}
                />
              )}
              {index === active ? (
                <text className="day-chart__value" x={x + slot / 2} y={Math.max(PLOT_BOTTOM - height - 4, 10)}>
                  {seriesText(series, seriesValue(stat, series))}
                </text>
              ) : null}
              <text className="day-chart__day" x={x + slot / 2} y={HEIGHT - 4}>
                {dayOfMonth(stat.day)}
              </text>
            </g>
          );
        })}
      </svg>
      <p className="day-chart__readout">{shown ? describeDay(shown) : ""}</p>
    </div>
  );
}
