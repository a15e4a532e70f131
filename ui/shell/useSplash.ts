import { useEffect, useState } from "react";
import type { PageBackend } from "../backend/client";

export const SPLASH_MS = 1200;

/**
 * Ends the splash `SPLASH_MS` after `canStart` turns true, then asks the backend
 * to show the window, which was created hidden: the first thing the user sees
 * is the dashboard. Answers whether the splash has ended.
 */
export function useSplash(canStart: boolean, invoke: PageBackend["invoke"]): boolean {
  const [isReady, setIsReady] = useState(false);

  useEffect(() => {
    if (!canStart || isReady) return;
    const timer = setTimeout(() => {
      setIsReady(true);
      // Nothing to tell the user: the page stays on the dashboard either way.
      invoke("show_main_window").catch((err: unknown) => {
        console.error(err);
      });
    }, SPLASH_MS);
    return () => {
      clearTimeout(timer);
    };
  }, [canStart, isReady, invoke]);

  return isReady;
}
