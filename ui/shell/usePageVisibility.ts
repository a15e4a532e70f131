import { useSyncExternalStore } from "react";

/** What the hook reads: the page's document, or a stand-in under test. */
export interface VisibilityState {
  readonly visibilityState: DocumentVisibilityState;
  addEventListener(type: "visibilitychange", listener: () => void): void;
  removeEventListener(type: "visibilitychange", listener: () => void): void;
}

/** Whether anyone can see the page: false while the window is hidden in the tray. */
export function usePageVisibility(source: VisibilityState = document): boolean {
  return useSyncExternalStore(
    (onChange) => {
      source.addEventListener("visibilitychange", onChange);
      return () => {
        source.removeEventListener("visibilitychange", onChange);
      };
    },
    () => source.visibilityState === "visible",
  );
}
