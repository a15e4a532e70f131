/** How long each of the bars' heights holds: they move in whole pixels, ten times a second. */
export const BAR_STEP_MS = 100;

// One bob, 4 px to 8 px and back over a second with ease-in-out each way,
// sampled in the middle of each tenth and rounded to whole pixels.
const BOB_PX = [4, 5, 6, 7, 8, 8, 7, 6, 5, 4] as const;
const REST_PX = 4;

/** Each bar starts its bobbing this many steps after the bars appear: 0.2 s, 0.4 s, 0.6 s. */
export const BAR_DELAY_STEPS = [2, 4, 6] as const;

/** A bar's height in pixels `step` steps after the bars appeared. */
export function barHeight(step: number, delaySteps: number): number {
  if (step < delaySteps) return REST_PX;
  return BOB_PX[(step - delaySteps) % BOB_PX.length] ?? REST_PX;
}
