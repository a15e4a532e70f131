import { useId } from "react";
import type { PresenceSettings } from "./settingsGroups";

interface SwitchRowProps {
  title: string;
  hint: string;
  isOn: boolean;
  setIsOn: (on: boolean) => void;
}

/** One row: the switch is named by its title and described by its hint. */
export function SwitchRow({ title, hint, isOn, setIsOn }: SwitchRowProps) {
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

/**
 * What else, besides typing, keeps the idle time at zero. A locked screen and
 * waking from sleep always do, so they have no switch here.
 */
export function PresenceSwitches(props: PresenceSettings) {
  return (
    <>
      <SwitchRow
        title="Quiet during calls"
        hint="Another app using the mic"
        isOn={props.isQuietDuringCalls}
        setIsOn={props.setIsQuietDuringCalls}
      />
      <SwitchRow
        title="Quiet during presentations and full-screen video"
        hint="Full screen, or kept awake"
        isOn={props.isQuietDuringPresentations}
        setIsOn={props.setIsQuietDuringPresentations}
      />
    </>
  );
}
