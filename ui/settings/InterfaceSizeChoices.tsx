import { useId } from "react";
import { INTERFACE_SIZES, type InterfaceSize } from "../backend/contract";

export interface InterfaceSizeChoicesProps {
  interfaceSize: InterfaceSize;
  setInterfaceSize: (size: InterfaceSize) => void;
}

/** The sizes the whole window can be drawn at; the chosen one is pressed. */
export function InterfaceSizeChoices({ interfaceSize, setInterfaceSize }: InterfaceSizeChoicesProps) {
  const headingId = useId();
  return (
    <div className="interface-size">
      <p className="interface-size__heading" id={headingId}>
        Interface size
      </p>
      <div className="interface-size__choices" role="group" aria-labelledby={headingId}>
        {INTERFACE_SIZES.map((size) => (
          <button
            key={size}
            type="button"
            className={`interface-size__choice${size === interfaceSize ? " interface-size__choice--selected" : ""}`}
            aria-pressed={size === interfaceSize}
            onClick={() => {
              setInterfaceSize(size);
            }}
          >
            {size}%
          </button>
        ))}
      </div>
    </div>
  );
}
