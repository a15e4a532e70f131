import { SwitchRow } from "./SwitchRow";
import type { PresenceSettings } from "./settingsGroups";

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
        title="Quiet in Do Not Disturb"
        hint="The desktop's own switch: no roast, detector sound or alert"
        isOn={props.isQuietInDoNotDisturb}
        setIsOn={props.setIsQuietInDoNotDisturb}
      />
      <SwitchRow
        title="Quiet during presentations and full-screen video"
        hint="Full screen, or kept awake"
        isOn={props.isQuietDuringPresentations}
        setIsOn={props.setIsQuietDuringPresentations}
      />
      <SwitchRow
        title="Quiet while media plays"
        hint="A player you can hear"
        isOn={props.isQuietWhileMediaPlays}
        setIsOn={props.setIsQuietWhileMediaPlays}
      />
    </>
  );
}
