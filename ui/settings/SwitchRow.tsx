import { useId } from "react";

interface SwitchRowProps {
  title: string;
  hint: string;
  isOn: boolean;
  setIsOn: (on: boolean) => void;
  /** Shown as it is and cannot be changed (the desktop decides it). */
  isDisabled?: boolean;
}

/** One row: the switch is named by its title and described by its hint. */
export function SwitchRow({ title, hint, isOn, setIsOn, isDisabled = false }: SwitchRowProps) {
  const titleId = useId();
  const hintId = useId();
  return (
    <div className="presence-switch">
      <div className="presence-switch__text">
        <p className="presence-switch__title" id={titleId}>
          {title}
        </p>
        <p className="presence-switch__hint" id={hintId}>
          {hint}
        </p>
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={isOn}
        aria-labelledby={titleId}
        aria-describedby={hintId}
        disabled={isDisabled}
        className="detector-switch"
        onClick={() => {
          setIsOn(!isOn);
        }}
      >
        <span className="detector-switch__knob" aria-hidden="true" />
      </button>
    </div>
  );
}
