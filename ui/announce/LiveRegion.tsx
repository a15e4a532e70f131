import type { Announcement } from "./useAnnouncer";

export interface LiveRegionProps {
  announcement: Announcement | null;
}

/**
 * The page's one polite status region, there from the start (a region that
 * appears together with its text is not read). Each message is a new node,
 * so a message repeated word for word is read again.
 */
export function LiveRegion({ announcement }: LiveRegionProps) {
  return (
    <div className="visually-hidden" role="status" aria-live="polite" aria-atomic="true">
      {announcement !== null && <span key={announcement.serial}>{announcement.text}</span>}
    </div>
  );
}
