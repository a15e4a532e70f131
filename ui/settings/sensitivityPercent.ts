/**
 * The sensitivity as the user reads it: the slider holds the peak level a
 * sound must pass, so a lower level means a more sensitive detector and a
 * higher percentage.
 */
export function sensitivityPercent(micSensitivity: number): string {
  return `${Math.round((1 - micSensitivity) * 100)}%`;
}
