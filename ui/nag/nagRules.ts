// The decisions of one poll of the idle nag loop, apart from the requests they
// lead to. Thresholds of 0 and below are legal (the custom field accepts them):
// JavaScript's division and remainder then give Infinity and NaN, and the
// comparisons below still answer as the loop needs, without any special case.

export interface NagContext {
  /** Idle seconds read at this poll; never 0 here (an active poll ends earlier). */
  idle: number;
  threshold: number;
  /** Idle time of the last nag in this idle period, or -1 for none. */
  lastNagIdle: number;
  isRepeatEnabled: boolean;
  isPlaying: boolean;
}

/** The multiple of the threshold an idle time has reached. */
const stepOf = (seconds: number, threshold: number) => Math.floor(seconds / threshold);

export function isNagDue({ idle, threshold, lastNagIdle, isRepeatEnabled, isPlaying }: NagContext): boolean {
  if (isPlaying || idle < threshold) return false;
  return isRepeatEnabled ? stepOf(idle, threshold) > stepOf(lastNagIdle, threshold) : lastNagIdle < 0;
}

/**
 * After a poll that made no nag, the playing flag goes once the idle time has
 * moved off an exact multiple of the threshold: usually the poll after the nag.
 */
export function clearsPlayingFlag(idle: number, threshold: number): boolean {
  return idle % threshold !== 0;
}
