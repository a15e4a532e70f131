import { useId } from "react";

export interface ContrastSwitchProps {
  isHigherContrast: boolean;
  setIsHigherContrast: (on: boolean) => void;
  /** The desktop asks for the look itself: the switch shows it on and cannot turn it off. */
  isContrastAskedBySystem: boolean;
}

/** The higher-contrast look, for desktops that do not say they want it. */
export function ContrastSwitch({ isHigherContrast, setIsHigherContrast, isContrastAskedBySystem }: ContrastSwitchProps) {
  const titleId = useId();
  const hintId = useId();
  const isOn = isHigherContrast || isContrastAskedBySystem;
  return (
    <div className="presence-switch">
      <div className="presence-switch__text">
        <p className="presence-switch__title" id={titleId}>
          Higher contrast
        </p>
        <p className="presence-switch__hint" id={hintId}>
          {isContrastAskedBySystem ? "Asked for by the system" : "Stronger text, outlines and switches"}
        </p>
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={isOn}
        aria-labelledby={titleId}
        aria-describedby={hintId}
        disabled={isContrastAskedBySystem}
        className="detector-switch"
        onClick={() => {
          setIsHigherContrast(!isHigherContrast);
        }}
      >
        <span className="detector-switch__knob" aria-hidden="true" />
      </button>
    </div>
  );
}
