import { useEffect, useState } from "react";
import type { PageBackend } from "../backend/client";

export interface StartAtLoginSwitchProps {
  backend: Pick<PageBackend, "isStartAtLoginEnabled" | "setStartAtLogin">;
}

const reason = (err: unknown) => (typeof err === "string" ? err : err instanceof Error ? err.message : String(err));

/**
 * Whether Bonko starts with the session. The entry lives on disk, where the user
 * (or the desktop's own settings) may change it too, so the switch shows what is
 * there each time the view opens, and says so when it cannot be read or written.
 */
export function StartAtLoginSwitch({ backend }: StartAtLoginSwitchProps) {
  const [isEnabled, setIsEnabled] = useState<boolean | null>(null);
  const [isBusy, setIsBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let isCurrent = true;
    backend.isStartAtLoginEnabled().then(
      (enabled) => {
        if (isCurrent) setIsEnabled(enabled);
      },
      (err: unknown) => {
        if (isCurrent) setError(`Could not read start at login: ${reason(err)}`);
      },
    );
    return () => {
      isCurrent = false;
    };
  }, [backend]);

  const toggle = () => {
    if (isEnabled === null || isBusy) return;
    const wanted = !isEnabled;
    setIsBusy(true);
    setError(null);
    backend
      .setStartAtLogin(wanted)
      .then(
        () => {
          setIsEnabled(wanted);
        },
        (err: unknown) => {
          setError(`Could not turn ${wanted ? "on" : "off"} start at login: ${reason(err)}`);
        },
      )
      .finally(() => {
        setIsBusy(false);
      });
  };

  const isOn = isEnabled === true;
  return (
    <div className="start-at-login">
      <button
        type="button"
        role="switch"
        aria-checked={isOn}
        disabled={isEnabled === null}
        // Not disabled while the entry is written: a disabled button drops the
        // focus to the document. Presses meanwhile are ignored.
        aria-disabled={isBusy ? true : undefined}
        className={`repeat-switch start-at-login__switch${isOn ? " repeat-switch--on" : ""}`}
        onClick={toggle}
      >
        <span className="repeat-switch__text">Start at login</span>
        <span className="repeat-switch__track" aria-hidden="true">
          <span className="repeat-switch__knob" />
        </span>
      </button>
      {error !== null && (
        <p className="start-at-login__error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
