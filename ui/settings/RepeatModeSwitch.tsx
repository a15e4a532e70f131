export interface RepeatModeSwitchProps {
  isRepeatEnabled: boolean;
  setIsRepeatEnabled: (enabled: boolean) => void;
}

/** The pill with its small switch; the whole pill is the control, named by its text. */
export function RepeatModeSwitch({ isRepeatEnabled, setIsRepeatEnabled }: RepeatModeSwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={isRepeatEnabled}
      className={`repeat-switch${isRepeatEnabled ? " repeat-switch--on" : ""}`}
      onClick={() => {
        setIsRepeatEnabled(!isRepeatEnabled);
      }}
    >
      <span className="repeat-switch__text">Repeat Mode</span>
      <span className="repeat-switch__track" aria-hidden="true">
        <span className="repeat-switch__knob" />
      </span>
    </button>
  );
}
