const twoDigits = (value: number) => String(value).padStart(2, "0");

/** HH:MM of a moment on the local 24-hour clock, e.g. the end of a pause. */
export function formatClockTime(epochMs: number): string {
  const moment = new Date(epochMs);
  return `${twoDigits(moment.getHours())}:${twoDigits(moment.getMinutes())}`;
}
