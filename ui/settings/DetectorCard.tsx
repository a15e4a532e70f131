import type { LucideIcon } from "lucide-react";
import { type ReactNode, useId } from "react";

export interface DetectorCardProps {
  icon: LucideIcon;
  /** Colour of the icon box while the detector is on. */
  tone: "indigo" | "emerald";
  title: string;
  subtitle: string;
  isEnabled: boolean;
  onToggle: () => void;
  /** What unfolds under the card's row while the detector is on. */
  children?: ReactNode;
}

export function DetectorCard({ icon: Icon, tone, title, subtitle, isEnabled, onToggle, children }: DetectorCardProps) {
  const titleId = useId();
  const subtitleId = useId();
  return (
    <div className={`detector-card premium-card detector-card--${tone}${isEnabled ? " detector-card--on" : ""}`}>
      <div className="detector-card__row">
        <div className="detector-card__identity">
          <div className="detector-card__icon-box" aria-hidden="true">
            <Icon size={20} />
          </div>
          <div>
            <p className="detector-card__title" id={titleId}>
              {title}
            </p>
            <p className="detector-card__subtitle" id={subtitleId}>
              {subtitle}
            </p>
          </div>
        </div>
        <button
          type="button"
          role="switch"
          aria-checked={isEnabled}
          aria-labelledby={titleId}
          aria-describedby={subtitleId}
          className="detector-switch"
          onClick={onToggle}
        >
          <span className="detector-switch__knob" aria-hidden="true" />
        </button>
      </div>
      {isEnabled && children !== undefined && (
        <div className="detector-card__details">
          <div className="detector-card__details-body">{children}</div>
        </div>
      )}
    </div>
  );
}
