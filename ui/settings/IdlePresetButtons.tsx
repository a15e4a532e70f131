import { IDLE_PRESETS } from "./idlePresets";

export interface IdlePresetButtonsProps {
  idleThreshold: number;
  setIdleThreshold: (seconds: number) => void;
}

export function IdlePresetButtons({ idleThreshold, setIdleThreshold }: IdlePresetButtonsProps) {
  return (
    <div className="idle-presets" role="group" aria-label="Idle threshold">
      {IDLE_PRESETS.map(({ label, seconds }) => (
        <button
          key={label}
          type="button"
          className={`idle-presets__button${idleThreshold === seconds ? " idle-presets__button--selected" : ""}`}
          aria-pressed={idleThreshold === seconds}
          onClick={() => {
            setIdleThreshold(seconds);
          }}
        >
          {label}
        </button>
      ))}
    </div>
  );
}
