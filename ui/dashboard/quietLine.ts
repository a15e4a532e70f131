import type { Quiet } from "../nag/quiet";

const REASON_TEXTS = {
  call: "Quiet: in a call",
  presentation: "Quiet: presenting",
  locked: "Quiet: screen locked",
  dnd: "Quiet: Do Not Disturb",
  media: "Quiet: media playing",
} as const;

/** The dashboard's line under the status while Bonko keeps quiet; null while it does not. */
export function quietLine({ reason, until }: Quiet): string | null {
  if (reason === null) return null;
  if (reason === "hours") return until === null ? "Quiet (working hours)" : `Quiet until ${until} (working hours)`;
  return REASON_TEXTS[reason];
}
