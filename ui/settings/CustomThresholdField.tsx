import { isIdlePreset } from "./idlePresets";
import { parseCustomThreshold } from "./parseCustomThreshold";

export interface CustomThresholdFieldProps {
  idleThreshold: number;
  setIdleThreshold: (seconds: number) => void;
}

/**
 * The field shows the threshold itself, never a draft: empty while a preset
 * holds, the number otherwise. A keystroke that leaves no number (the last
 * digit erased, a lone sign) changes nothing, and React then puts the shown
 * number back. A lone "-" reads as "" in the engine's number field, the same
 * as the empty text on show, so React leaves it alone and the next digit
 * completes it.
 */
export function CustomThresholdField({ idleThreshold, setIdleThreshold }: CustomThresholdFieldProps) {
  const isCustom = !isIdlePreset(idleThreshold);
  return (
    <label className={`custom-threshold${isCustom ? " custom-threshold--selected" : ""}`}>
      <span className="custom-threshold__label">Custom</span>
      <input
        className="custom-threshold__input"
        type="number"
        placeholder="sec"
        value={isCustom ? String(idleThreshold) : ""}
        onChange={(event) => {
          const seconds = parseCustomThreshold(event.target.value);
          if (seconds !== null) setIdleThreshold(seconds);
        }}
      />
    </label>
  );
}
