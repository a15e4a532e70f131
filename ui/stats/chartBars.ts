import { formatFocusTime } from "../dashboard/formatFocusTime";
import type { DayStat } from "./dayHistory";

export type ChartSeries = "nags" | "slaps" | "focus";

export const CHART_SERIES: readonly { id: ChartSeries; label: string }[] = [
  { id: "nags", label: "Nags" },
  { id: "slaps", label: "Slaps" },
  { id: "focus", label: "Focus" },
];

const WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** "Mon 2 Mar" for "2026-03-02": the key is read as a calendar date, whatever the time zone. */
export function dayName(day: string): string {
  const [year, month, date] = day.split("-").map(Number) as [number, number, number];
  const weekday = new Date(Date.UTC(year, month - 1, date)).getUTCDay();
  return `${WEEKDAYS[weekday] ?? ""} ${date} ${MONTHS[month - 1] ?? ""}`;
}

/** The day of the month, as the chart writes it under a bar. */
export const dayOfMonth = (day: string): string => String(Number(day.slice(8)));

const plural = (count: number, one: string, many: string) => `${count} ${count === 1 ? one : many}`;

export function seriesValue(stat: DayStat, series: ChartSeries): number {
  return stat[series];
}

/** One bar's figure as written above it. */
export function seriesText(series: ChartSeries, value: number): string {
  return series === "focus" ? formatFocusTime(value) : String(value);
}

/** A series' total over the days shown. */
export function seriesTotalText(series: ChartSeries, days: readonly DayStat[]): string {
  const total = days.reduce((sum, stat) => sum + seriesValue(stat, series), 0);
  if (series === "nags") return plural(total, "nag", "nags");
  if (series === "slaps") return plural(total, "slap", "slaps");
  return `${formatFocusTime(total)} focus`;
}

/** Everything about one day, for its tooltip, its accessible name and the line under the chart. */
export function describeDay(stat: DayStat): string {
  const counts = [plural(stat.nags, "nag", "nags"), plural(stat.slaps, "slap", "slaps"), `${formatFocusTime(stat.focus)} focus`];
  return `${dayName(stat.day)}: ${counts.join(", ")}`;
}

/**
 * Bar heights for `values` in a plot `height` tall: the largest fills it, the
 * rest in proportion, and any non-zero value gets at least `minimum`, so that
 * one nag beside a day of focus still shows.
 */
export function barHeights(values: readonly number[], height: number, minimum: number): number[] {
  const largest = Math.max(0, ...values);
  return values.map((value) => (value <= 0 || largest === 0 ? 0 : Math.max(minimum, (value / largest) * height)));
}
