import type { ReactNode } from "react";

export interface StatTileProps {
  /** An icon or an emoji, shown 1.25rem tall. */
  top: ReactNode;
  label: string;
  value: string;
  /** Opens the history of what the tile counts. */
  onOpen: () => void;
}

export function StatTile({ top, label, value, onOpen }: StatTileProps) {
  return (
    <button
      type="button"
      className="stat-tile premium-card"
      aria-label={`${label}: ${value}`}
      title="Show the last 14 days"
      onClick={onOpen}
    >
      <span className="stat-tile__top" aria-hidden="true">
        {top}
      </span>
      <span className="stat-tile__label">{label}</span>
      <span className="stat-tile__value">{value}</span>
    </button>
  );
}
