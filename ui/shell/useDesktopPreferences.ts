import { useEffect, useState } from "react";
import type { PageBackend } from "../backend/client";
import type { DesktopPreferences } from "../backend/contract";

/** What a desktop that cannot be asked is taken to want. */
export const NO_DESKTOP_PREFERENCES: DesktopPreferences = { visualAlert: false };

/**
 * What the desktop asks of programs, asked once at start; until the answer
 * comes, or when none comes, nothing is asked for.
 */
export function useDesktopPreferences(invoke: PageBackend["invoke"]): DesktopPreferences {
  const [preferences, setPreferences] = useState(NO_DESKTOP_PREFERENCES);
  useEffect(() => {
    let isCurrent = true;
    invoke("desktop_preferences")
      .then((answer) => {
        if (isCurrent) setPreferences(answer);
      })
      .catch((err: unknown) => {
        console.error("Failed to read the desktop's preferences:", err);
      });
    return () => {
      isCurrent = false;
    };
  }, [invoke]);
  return preferences;
}
