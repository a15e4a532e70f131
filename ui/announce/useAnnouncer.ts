import { useCallback, useEffect, useRef, useState } from "react";

export interface Announcement {
  text: string;
  /** Counts up with each announcement, so that the same words twice are said twice. */
  serial: number;
}

export interface Announcer {
  announcement: Announcement | null;
  announce: (text: string) => void;
}

/** The live region's one message, the latest said. */
export function useAnnouncer(): Announcer {
  const [announcement, setAnnouncement] = useState<Announcement | null>(null);
  const announce = useCallback((text: string) => {
    setAnnouncement((last) => ({ text, serial: (last?.serial ?? 0) + 1 }));
  }, []);
  return { announcement, announce };
}

/**
 * Announces what `rule` makes of each change of `value`. The first value is
 * what the page starts with, and says nothing.
 */
export function useAnnouncedChange<T>(
  value: T,
  rule: (before: T, after: T) => string | null,
  announce: (text: string) => void,
): void {
  const seen = useRef(value);
  useEffect(() => {
    const before = seen.current;
    seen.current = value;
    if (before === value) return;
    const text = rule(before, value);
    if (text !== null) announce(text);
  });
}
