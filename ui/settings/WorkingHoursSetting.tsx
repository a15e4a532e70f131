import { useId } from "react";
import { type WorkingHoursChoice, minuteOfDay, toggledDay } from "../preferences/workingHours";
import { SwitchRow } from "./SwitchRow";
import type { HoursSettings } from "./settingsGroups";

// Monday first, as a working week is read; the values are `Date.getDay`'s.
const WEEK = [
  { day: 1, short: "Mo", name: "Monday" },
  { day: 2, short: "Tu", name: "Tuesday" },
  { day: 3, short: "We", name: "Wednesday" },
  { day: 4, short: "Th", name: "Thursday" },
  { day: 5, short: "Fr", name: "Friday" },
  { day: 6, short: "Sa", name: "Saturday" },
  { day: 0, short: "Su", name: "Sunday" },
] as const;

/**
 * The switch, the days and the daily from–to. The days and times stay as set
 * while the switch is off, so turning it on again brings them back.
 */
export function WorkingHoursSetting({ workingHours, setWorkingHours }: HoursSettings) {
  const daysLabel = useId();
  const hintId = useId();
  const change = (next: Partial<WorkingHoursChoice>) => {
    setWorkingHours({ ...workingHours, ...next });
  };
  // An emptied or half-typed field keeps the last whole time.
  const changeTime = (key: "from" | "to", value: string) => {
    if (minuteOfDay(value) !== null) change({ [key]: value });
  };
  const isIdle = !workingHours.isOn;
  return (
    <>
      <SwitchRow
        title="Working hours"
        hint="Roasts only on these days and hours"
        isOn={workingHours.isOn}
        setIsOn={(isOn) => {
          change({ isOn });
        }}
      />
      <div className="working-hours" aria-describedby={hintId}>
        <p className="working-hours__label" id={daysLabel}>
          Days
        </p>
        <div className="working-hours__days" role="group" aria-labelledby={daysLabel}>
          {WEEK.map(({ day, short, name }) => (
            <button
              key={day}
              type="button"
              className="working-hours__day"
              aria-pressed={workingHours.days.includes(day)}
              disabled={isIdle}
              onClick={() => {
                change({ days: toggledDay(workingHours.days, day) });
              }}
            >
              <span aria-hidden="true">{short}</span>
              <span className="visually-hidden">{name}</span>
            </button>
          ))}
        </div>
        <div className="working-hours__times">
          <label className="working-hours__time">
            <span>From</span>
            <input
              type="time"
              value={workingHours.from}
              disabled={isIdle}
              onChange={(event) => {
                changeTime("from", event.target.value);
              }}
            />
          </label>
          <label className="working-hours__time">
            <span>To</span>
            <input
              type="time"
              value={workingHours.to}
              disabled={isIdle}
              onChange={(event) => {
                changeTime("to", event.target.value);
              }}
            />
          </label>
        </div>
        <p className="working-hours__hint" id={hintId}>
          Local time; a To at or before the From runs past midnight. Outside these hours there are no roasts;
          the detectors keep following their own switches.
        </p>
      </div>
    </>
  );
}
