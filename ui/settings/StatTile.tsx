import { openerProps } from "../navigation/viewOpeners";
import type { ReactNode } from "react";

export interface StatTileProps {
  /** An icon or an emoji, shown 1.25rem tall. */
  top: ReactNode;
  label: string;
  value: string;
  /** Opens the history of what the tile counts. */
  onOpen: () => void;
  /** Marks the tile as the opener of the history it shows. */
  opener: string;
}

export function StatTile({ top, label, value, onOpen, opener }: StatTileProps) {
  return (
    <button
      type="button"
      className="stat-tile premium-card"
      aria-label={`${label}: ${value}`}
      title="Show the last 14 days"
      onClick={onOpen}
      {...openerProps(opener)}
    >
      <span className="stat-tile__top" aria-hidden="true">
        {top}
      </span>
      {/* The spaces keep the words apart where the text is read out as the name. */}
      <span className="stat-tile__label">{label}</span>{" "}
      <span className="stat-tile__value">{value}</span>
    </button>
  );
}
