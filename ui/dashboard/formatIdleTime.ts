const twoDigits = (value: number) => String(value).padStart(2, "0");

/** HH:MM:SS; hours are not capped, so 100 hours reads 100:00:00. */
export function formatIdleTime(totalSeconds: number): string {
  const hours = Math.floor(totalSeconds / 3600);
  const minutes = Math.floor((totalSeconds % 3600) / 60);
  const seconds = totalSeconds % 60;
  return `${twoDigits(hours)}:${twoDigits(minutes)}:${twoDigits(seconds)}`;
}
