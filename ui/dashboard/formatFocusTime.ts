/** The focus counter, read as seconds: 45s, then whole minutes, then hours to a tenth. */
export function formatFocusTime(seconds: number): string {
  if (seconds < 60) return `${seconds}s`;
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m`;
  return `${(seconds / 3600).toFixed(1)}h`;
}
