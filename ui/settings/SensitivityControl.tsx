import { SliderControl } from "./SliderControl";
import { sensitivityPercent } from "./sensitivityPercent";

export interface SensitivityControlProps {
  micSensitivity: number;
  setMicSensitivity: (sensitivity: number) => void;
}

export function SensitivityControl({ micSensitivity, setMicSensitivity }: SensitivityControlProps) {
  return (
    <SliderControl
      label="Sensitivity Threshold"
      min={0.01}
      max={0.99}
      step={0.01}
      value={micSensitivity}
      valueText={sensitivityPercent(micSensitivity)}
      onChange={setMicSensitivity}
      note="Lower value = hyper-sensitive. Detects desk slaps, claps, or shouting."
    />
  );
}
