import { useEffect } from "react";
import type { PageBackend } from "../backend/client";
import type { PageStatus } from "../backend/contract";

/**
 * Tells the backend where the page stands (for `bonko --status`) once at start
 * and whenever one of the values changes, never on a timer. A report that fails
 * leaves the backend with the last one it had; nothing on the page depends on it.
 *
 * The backend also waits for a report after each pause request it passed on,
 * which is how `bonko --pause` knows the page took it: `requestsTaken` counts
 * them, so a request that changes nothing (a resume while watching) is
 * answered too.
 */
export function useStatusReport(
  invoke: PageBackend["invoke"],
  { isPaused, pausedUntil, nagsToday }: PageStatus,
  requestsTaken = 0,
): void {
  useEffect(() => {
    invoke("report_status", { isPaused, pausedUntil, nagsToday }).catch((err: unknown) => {
      console.error("Failed to report the page's status:", err);
    });
  }, [invoke, isPaused, pausedUntil, nagsToday, requestsTaken]);
}
