// What the page's one polite live region says when something changes that a
// person looking elsewhere (or not looking at all) would otherwise miss. Each
// rule compares what was with what is and answers a sentence, or null when
// nothing worth saying happened.

import { formatClockTime } from "../dashboard/formatClockTime";
import { quietLine } from "../dashboard/quietLine";
import type { Quiet } from "../nag/quiet";

const counted = (count: number, unit: string) => `${String(count)} ${unit}${count === 1 ? "" : "s"}`;

/** "3 minutes", "1 hour 5 minutes", "1 minute 30 seconds": only the parts that are not zero. */
export function spokenDuration(totalSeconds: number): string {
  const seconds = Math.max(0, Math.floor(totalSeconds));
  const parts = [
    [Math.floor(seconds / 3600), "hour"],
    [Math.floor((seconds % 3600) / 60), "minute"],
    [seconds % 60, "second"],
  ] as const;
  const spoken = parts.filter(([count]) => count > 0).map(([count, unit]) => counted(count, unit));
  return spoken.length > 0 ? spoken.join(" ") : counted(0, "second");
}

/** Said with each nag, so that a nag is not sound alone. */
export function nagAnnouncement(idleSeconds: number): string {
  return `Idle for ${spokenDuration(idleSeconds)}`;
}

export interface PauseShown {
  isPaused: boolean;
  /** When a timed pause ends, in milliseconds since the epoch; null without one. */
  pausedUntil: number | null;
}

/**
 * A pause that begins, moves or ends. A timed pause that ends at or after its
 * end ended by itself; one that ends sooner was resumed.
 */
export function pauseAnnouncement(before: PauseShown, after: PauseShown, now: number): string | null {
  if (after.isPaused) {
    if (after.pausedUntil !== null) {
      return before.pausedUntil === after.pausedUntil ? null : `Paused until ${formatClockTime(after.pausedUntil)}`;
    }
    return before.isPaused && before.pausedUntil === null ? null : "Paused";
  }
  if (!before.isPaused) return null;
  if (before.pausedUntil !== null && now >= before.pausedUntil) {
    return `The pause until ${formatClockTime(before.pausedUntil)} is over, watching again`;
  }
  return "Resumed, watching again";
}

interface NamedSound {
  id: string;
  name: string;
}

export interface LibraryShown {
  activeSoundId: string;
  sounds: readonly NamedSound[];
}

/** A sound imported, deleted or chosen; the library allows one of these at a time. */
export function libraryAnnouncement(before: LibraryShown, after: LibraryShown): string | null {
  // Asked at every render of the shell; a library of thousands is compared only once it changed.
  if (before.sounds === after.sounds && before.activeSoundId === after.activeSoundId) return null;
  const had = new Set(before.sounds.map(({ id }) => id));
  const has = new Set(after.sounds.map(({ id }) => id));
  const imported = after.sounds.find(({ id }) => !had.has(id));
  if (imported) return `Imported ${imported.name}`;
  const deleted = before.sounds.find(({ id }) => !has.has(id));
  if (deleted) return `Deleted ${deleted.name}`;
  if (before.activeSoundId === after.activeSoundId) return null;
  const chosen = after.sounds.find(({ id }) => id === after.activeSoundId);
  return chosen ? `Selected ${chosen.name}` : null;
}

/** The dashboard's quiet line when it changes, and its end. */
export function quietAnnouncement(before: Quiet, after: Quiet): string | null {
  const was = quietLine(before);
  const is = quietLine(after);
  if (was === is) return null;
  return is ?? "No longer quiet, watching again";
}
