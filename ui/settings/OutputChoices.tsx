import { useId } from "react";
import type { OutputDevice } from "../backend/contract";
import { type OutputChoice, SYSTEM_DEFAULT_OUTPUT } from "../preferences/storedPreferences";
import { outputOptions } from "./outputOptions";

export interface OutputChoicesProps {
  present: readonly OutputDevice[];
  output: OutputChoice;
  setOutput: (output: OutputChoice) => void;
}

/** Where every sound plays: the system's default as it changes, or one device. */
export function OutputChoices({ present, output, setOutput }: OutputChoicesProps) {
  const selectId = useId();
  const options = outputOptions(present, output);
  return (
    <div className="output-choice">
      <label className="output-choice__heading" htmlFor={selectId}>
        Output
      </label>
      <select
        id={selectId}
        className="output-choice__select"
        value={output.id}
        onChange={(event) => {
          const id = event.target.value;
          const device = present.find((entry) => entry.id === id);
          // The one away stays as it was chosen, name and all.
          setOutput(id === "" ? SYSTEM_DEFAULT_OUTPUT : device ? { id, name: device.name } : output);
        }}
      >
        {options.map((option) => (
          <option key={option.id} value={option.id}>
            {option.label}
          </option>
        ))}
      </select>
    </div>
  );
}
