import { type RefObject, useCallback, useLayoutEffect, useRef, useState } from "react";

import { OPENER_ATTRIBUTE } from "./viewOpeners";

export type View = "tray" | "settings" | "history";

export interface ViewNavigation {
  view: View;
  /** Enters `next` from the control marked `opener`; the new view's heading takes the focus. */
  open: (next: View, opener: string) => void;
  /** Returns to `previous`; the control that opened the view being left takes the focus. */
  back: (previous: View) => void;
}

type FocusOnEntry = { kind: "heading" } | { kind: "opener"; opener: string } | null;

/**
 * Which view is shown, and where the focus goes as it changes: a view whose
 * button was pressed disappears with it, and the focus would otherwise fall
 * to the document, where a keyboard or screen-reader user has to start over.
 */
export function useViewNavigation(stage: RefObject<HTMLElement | null>): ViewNavigation {
  const [view, setView] = useState<View>("tray");
  const openers = useRef<string[]>([]);
  const focusOnEntry = useRef<FocusOnEntry>(null);

  const open = useCallback((next: View, opener: string) => {
    openers.current.push(opener);
    focusOnEntry.current = { kind: "heading" };
    setView(next);
  }, []);
  const back = useCallback((previous: View) => {
    const opener = openers.current.pop();
    focusOnEntry.current = opener === undefined ? { kind: "heading" } : { kind: "opener", opener };
    setView(previous);
  }, []);

  useLayoutEffect(() => {
    const target = focusOnEntry.current;
    const root = stage.current;
    if (target === null || root === null) return;
    focusOnEntry.current = null;
    const element =
      target.kind === "opener"
        ? root.querySelector<HTMLElement>(`[${OPENER_ATTRIBUTE}="${target.opener}"]`)
        : root.querySelector<HTMLElement>("h1");
    (element ?? root.querySelector<HTMLElement>("h1"))?.focus();
  }, [view, stage]);

  return { view, open, back };
}
