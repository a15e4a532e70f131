/** The threshold presets, in display order. */
export const IDLE_PRESETS: readonly { label: string; seconds: number }[] = [
  { label: "10s", seconds: 10 },
  { label: "30s", seconds: 30 },
  { label: "1m", seconds: 60 },
  { label: "3m", seconds: 180 },
  { label: "5m", seconds: 300 },
];

export function isIdlePreset(seconds: number): boolean {
  return IDLE_PRESETS.some((preset) => preset.seconds === seconds);
}
