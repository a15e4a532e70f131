// The working hours as the settings keep them: a switch, the days of the week
// and a daily from–to on the local clock. Stored as JSON under one key; a value
// the page would never have written reads as the start value (off, Monday to
// Friday, 09:00 to 17:00), so damage never silences Bonko unasked.

import type { WorkingHoursConfig } from "../backend/contract";

export interface WorkingHoursChoice {
  isOn: boolean;
  /** 0 Sunday to 6 Saturday, as `Date.getDay`; in that order, each once. */
  days: readonly number[];
  /** "HH:MM", 24-hour. A `to` at or before `from` runs past midnight. */
  from: string;
  to: string;
}

export const DEFAULT_WORKING_HOURS: WorkingHoursChoice = { isOn: false, days: [1, 2, 3, 4, 5], from: "09:00", to: "17:00" };

const CLOCK_TIME = /^([01]\d|2[0-3]):([0-5]\d)$/;

/** Minutes into the day of "HH:MM", or null for anything else. */
export function minuteOfDay(time: string): number | null {
  const match = CLOCK_TIME.exec(time);
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
}

const isDay = (day: unknown): day is number => Number.isInteger(day) && (day as number) >= 0 && (day as number) <= 6;

export function parseStoredWorkingHours(text: string | null): WorkingHoursChoice {
  if (text === null || text === "") return DEFAULT_WORKING_HOURS;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return DEFAULT_WORKING_HOURS;
  }
  if (typeof value !== "object" || value === null) return DEFAULT_WORKING_HOURS;
  const { isOn, days, from, to } = value as Record<string, unknown>;
  if (typeof isOn !== "boolean" || !Array.isArray(days) || !days.every(isDay)) return DEFAULT_WORKING_HOURS;
  if (typeof from !== "string" || typeof to !== "string" || minuteOfDay(from) === null || minuteOfDay(to) === null) {
    return DEFAULT_WORKING_HOURS;
  }
  return { isOn, days: [...new Set(days)].sort((a, b) => a - b), from, to };
}

export function storedWorkingHoursText(choice: WorkingHoursChoice): string {
  return JSON.stringify({ isOn: choice.isOn, days: choice.days, from: choice.from, to: choice.to });
}

/** What the backend is sent: null while the switch is off (nags at any time). */
export function workingHoursConfig(choice: WorkingHoursChoice): WorkingHoursConfig | null {
  const fromMinute = minuteOfDay(choice.from);
  const toMinute = minuteOfDay(choice.to);
  if (!choice.isOn || fromMinute === null || toMinute === null) return null;
  return { days: [...choice.days], fromMinute, toMinute };
}

/** The day ticked or unticked, the rest kept in order. */
export function toggledDay(days: readonly number[], day: number): number[] {
  return days.includes(day) ? days.filter((d) => d !== day) : [...days, day].sort((a, b) => a - b);
}
