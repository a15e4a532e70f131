import type { LucideIcon } from "lucide-react";
import { type ReactNode, useId } from "react";

export interface SettingsSectionProps {
  icon: LucideIcon;
  /** The icon's colour, one of the palette's text colour classes. */
  iconClassName: string;
  title: string;
  className?: string;
  children: ReactNode;
}

/** A cutout-labelled panel whose label chip is the section's heading. */
export function SettingsSection({ icon: Icon, iconClassName, title, className, children }: SettingsSectionProps) {
  const headingId = useId();
  return (
    <section
      className={`settings-section cutout-label-container${className ? ` ${className}` : ""}`}
      aria-labelledby={headingId}
    >
      <h2 className="settings-section__label cutout-label" id={headingId}>
        <Icon className={iconClassName} size={12} aria-hidden="true" />
        {title}
      </h2>
      {children}
    </section>
  );
}
