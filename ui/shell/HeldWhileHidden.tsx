import { memo, type ReactNode } from "react";

export interface HeldWhileHiddenProps {
  isPageVisible: boolean;
  children: ReactNode;
}

/**
 * Leaves the views as they were last drawn while nobody can see the page, and
 * brings them up to date the moment it is shown, before the engine draws again.
 * The page lives for days in the tray with its nag loop changing counters; once
 * a window has been shown, each change to its laid-out tree leaves work behind
 * that a hidden page's engine collects only about once an hour, so memory climbs
 * between collections. No one can click a hidden window, so what the held views
 * would call is never stale for a user.
 */
export const HeldWhileHidden = memo(
  function HeldWhileHidden({ children }: HeldWhileHiddenProps) {
    return children;
  },
  (_previous, next) => !next.isPageVisible,
);
