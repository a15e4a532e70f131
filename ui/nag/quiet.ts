import type { QuietWord } from "../backend/contract";

/** Why Bonko keeps quiet, as the last poll heard it. */
export interface Quiet {
  reason: QuietWord | null;
  /** With "hours": when they begin, "09:00". */
  until: string | null;
}

export const NOT_QUIET: Quiet = { reason: null, until: null };
