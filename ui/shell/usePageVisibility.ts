import { useCallback, useSyncExternalStore } from "react";

/** What the hook reads: the page's document, or a stand-in under test. */
export interface VisibilityState {
  readonly visibilityState: DocumentVisibilityState;
  addEventListener(type: "visibilitychange", listener: () => void): void;
  removeEventListener(type: "visibilitychange", listener: () => void): void;
}

/** Whether anyone can see the page: false while the window is hidden in the tray. */
export function usePageVisibility(source: VisibilityState = document): boolean {
  // One subscription for the page's life: a new subscribe function would have
  // React swap the listener at every render of the shell, and while the page is
  // hidden its collector leaves those dropped listeners in the heap for an hour.
  const subscribe = useCallback(
    (onChange: () => void) => {
      source.addEventListener("visibilitychange", onChange);
      return () => {
        source.removeEventListener("visibilitychange", onChange);
      };
    },
    [source],
  );
  return useSyncExternalStore(subscribe, () => source.visibilityState === "visible");
}
