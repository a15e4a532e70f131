import type { TimedPauseRequest } from "../pause/pauseState";

export interface TimedPauseChoice {
  label: string;
  /** The tooltip, and what a screen reader says after the label: the label alone is terse. */
  name: string;
  request: TimedPauseRequest;
}

export const TIMED_PAUSE_CHOICES: readonly TimedPauseChoice[] = [
  { label: "30m", name: "Pause for 30 minutes", request: { kind: "for", seconds: 30 * 60 } },
  { label: "1h", name: "Pause for 1 hour", request: { kind: "for", seconds: 60 * 60 } },
  { label: "Tomorrow", name: "Pause until tomorrow 06:00", request: { kind: "tomorrow" } },
];

export interface TimedPauseChoicesProps {
  onChoose: (request: TimedPauseRequest) => void;
}

/** The pauses that end by themselves, offered beside "Pause Session" while watching. */
export function TimedPauseChoices({ onChoose }: TimedPauseChoicesProps) {
  return (
    <div className="timed-pause" role="group" aria-label="Timed pause">
      {TIMED_PAUSE_CHOICES.map(({ label, name, request }) => (
        <button
          key={label}
          type="button"
          className="timed-pause__choice"
          aria-label={`${label}: ${name}`}
          title={name}
          onClick={() => {
            onChoose(request);
          }}
        >
          {label}
        </button>
      ))}
    </div>
  );
}
