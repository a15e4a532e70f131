import { SwitchRow } from "./SwitchRow";

export interface ContrastSwitchProps {
  isHigherContrast: boolean;
  setIsHigherContrast: (on: boolean) => void;
  /** The desktop asks for the look itself: the switch shows it on and cannot turn it off. */
  isContrastAskedBySystem: boolean;
}

/** The higher-contrast look, for desktops that do not say they want it. */
export function ContrastSwitch({ isHigherContrast, setIsHigherContrast, isContrastAskedBySystem }: ContrastSwitchProps) {
  return (
    <SwitchRow
      title="Higher contrast"
      hint={isContrastAskedBySystem ? "Asked for by the system" : "Stronger text, outlines and switches"}
      isOn={isHigherContrast || isContrastAskedBySystem}
      setIsOn={setIsHigherContrast}
      isDisabled={isContrastAskedBySystem}
    />
  );
}
