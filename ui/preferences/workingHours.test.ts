import { describe, expect, it } from "vitest";
import {
  DEFAULT_WORKING_HOURS,
  minuteOfDay,
  parseStoredWorkingHours,
  storedWorkingHoursText,
  toggledDay,
  workingHoursConfig,
} from "./workingHours";

describe("working hours as stored", () => {
  it("reads back what it wrote", () => {
    const choice = { isOn: true, days: [0, 5, 6], from: "22:00", to: "06:00" };
    expect(parseStoredWorkingHours(storedWorkingHoursText(choice))).toStrictEqual(choice);
  });

  it.each([
    ["missing", null],
    ["empty", ""],
    ["not JSON", "{"],
    ["not an object", "true"],
    ["no switch", '{"days":[1],"from":"09:00","to":"17:00"}'],
    ["a day out of the week", '{"isOn":true,"days":[7],"from":"09:00","to":"17:00"}'],
    ["a day that is no whole number", '{"isOn":true,"days":[1.5],"from":"09:00","to":"17:00"}'],
    ["a time past the day", '{"isOn":true,"days":[1],"from":"24:00","to":"17:00"}'],
    ["a time without its zero", '{"isOn":true,"days":[1],"from":"9:00","to":"17:00"}'],
  ])("reads a value it never wrote (%s) as off, Monday to Friday 09:00 to 17:00", (_what, text) => {
    expect(parseStoredWorkingHours(text)).toStrictEqual(DEFAULT_WORKING_HOURS);
  });

  it("puts days in order, each once", () => {
    expect(parseStoredWorkingHours('{"isOn":true,"days":[5,1,5],"from":"09:00","to":"17:00"}').days).toStrictEqual([1, 5]);
  });
});

describe("working hours for the backend", () => {
  it.each([
    ["00:00", 0],
    ["09:00", 540],
    ["23:59", 1439],
    ["24:00", null],
    ["9:00", null],
    ["", null],
  ])("%j is minute %j of the day", (time, minute) => {
    expect(minuteOfDay(time)).toBe(minute);
  });

  it("sends nothing while off, and days and minutes while on", () => {
    expect(workingHoursConfig(DEFAULT_WORKING_HOURS)).toBeNull();
    expect(workingHoursConfig({ ...DEFAULT_WORKING_HOURS, isOn: true })).toStrictEqual({
      days: [1, 2, 3, 4, 5],
      fromMinute: 540,
      toMinute: 1020,
    });
    // A night shift is sent as it is: the backend reads a `to` before the `from` as past midnight.
    expect(workingHoursConfig({ isOn: true, days: [5], from: "22:00", to: "06:00" })).toStrictEqual({
      days: [5],
      fromMinute: 1320,
      toMinute: 360,
    });
  });

  it("ticks and unticks a day", () => {
    expect(toggledDay([1, 5], 3)).toStrictEqual([1, 3, 5]);
    expect(toggledDay([1, 3, 5], 3)).toStrictEqual([1, 5]);
  });
});
