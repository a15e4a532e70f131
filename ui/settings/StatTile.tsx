import type { ReactNode } from "react";

export interface StatTileProps {
  /** An icon or an emoji, shown 1.25rem tall. */
  top: ReactNode;
  label: string;
  value: string;
}

export function StatTile({ top, label, value }: StatTileProps) {
  return (
    <div className="stat-tile premium-card">
      <div className="stat-tile__top" aria-hidden="true">
        {top}
      </div>
      <div className="stat-tile__label">{label}</div>
      <div className="stat-tile__value">{value}</div>
    </div>
  );
}
