import { useId } from "react";
import { sensitivityPercent } from "./sensitivityPercent";

export interface SensitivityControlProps {
  micSensitivity: number;
  setMicSensitivity: (sensitivity: number) => void;
}

export function SensitivityControl({ micSensitivity, setMicSensitivity }: SensitivityControlProps) {
  const sliderId = useId();
  const noteId = useId();
  const percent = sensitivityPercent(micSensitivity);
  return (
    <div className="sensitivity">
      <div className="sensitivity__heading">
        <label htmlFor={sliderId}>Sensitivity Threshold</label>
        <span className="sensitivity__percent">{percent}</span>
      </div>
      <input
        id={sliderId}
        className="sensitivity__slider"
        type="range"
        min={0.01}
        max={0.99}
        step={0.01}
        value={micSensitivity}
        aria-valuetext={percent}
        aria-describedby={noteId}
        onChange={(event) => {
          setMicSensitivity(Number(event.target.value));
        }}
      />
      <p className="sensitivity__note" id={noteId}>
        Lower value = hyper-sensitive. Detects desk slaps, claps, or shouting.
      </p>
    </div>
  );
}
