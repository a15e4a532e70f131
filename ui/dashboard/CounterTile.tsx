import type { LucideIcon } from "lucide-react";

export interface CounterTileProps {
  icon: LucideIcon;
  /** Colour class of the icon, one of the palette's text colours. */
  iconClassName: string;
  label: string;
  value: string;
}

export function CounterTile({ icon: Icon, iconClassName, label, value }: CounterTileProps) {
  return (
    <div className="counter-tile premium-card">
      <Icon className={`counter-tile__icon ${iconClassName}`} size={14} />
      <div className="counter-tile__label">{label}</div>
      <div className="counter-tile__value">{value}</div>
    </div>
  );
}
