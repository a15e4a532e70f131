import { ChartColumn, Clock, Mic, Pause, Play, Settings, Volume2, Zap } from "lucide-react";
import { useRef } from "react";
import { SETTINGS_OPENER, openerProps } from "../navigation/viewOpeners";
import type { TimedPauseRequest } from "../pause/pauseState";
import { ActivityBars } from "./ActivityBars";
import { CounterTile } from "./CounterTile";
import { TimedPauseChoices } from "./TimedPauseChoices";
import { formatClockTime } from "./formatClockTime";
import { formatFocusTime } from "./formatFocusTime";
import { formatIdleTime } from "./formatIdleTime";
import { quietLine } from "./quietLine";
import type { Quiet } from "../nag/quiet";

export interface DashboardViewProps {
  idleSeconds: number;
  /** Why Bonko keeps quiet, shown under the idle time while it does. */
  quiet: Quiet;
  nags: number;
  slaps: number;
  focusTime: number;
  isPaused: boolean;
  /** When a timed pause ends, in milliseconds since the epoch; null without one. */
  pausedUntil: number | null;
  onOpenSettings: () => void;
  onPreview: () => void;
  onPause: () => void;
  onTimedPause: (request: TimedPauseRequest) => void;
}

export function DashboardView({
  idleSeconds,
  quiet,
  nags,
  slaps,
  focusTime,
  isPaused,
  pausedUntil,
  onOpenSettings,
  onPreview,
  onPause,
  onTimedPause,
}: DashboardViewProps) {
  const PauseIcon = isPaused ? Play : Pause;
  const quietText = isPaused ? null : quietLine(quiet);
  // The timed choices go as the pause begins, with the focus on one of them:
  // it moves first to the button that resumes.
  const pauseButton = useRef<HTMLButtonElement>(null);
  const pauseFor = (request: TimedPauseRequest) => {
    pauseButton.current?.focus();
    onTimedPause(request);
  };
  return (
    <section className={`dashboard glass-panel${isPaused ? " dashboard--paused" : ""}`} aria-label="Dashboard">
      <header className="dashboard__header">
        <div className="dashboard__heading-row">
          <div>
            <p className="dashboard__status">{isPaused ? "Monitoring Paused" : "Actively Watching"}</p>
            <div className="dashboard__title-row">
              <h1 className="dashboard__title gradient-text" tabIndex={-1}>{isPaused ? "Resting..." : "Focused Mode"}</h1>
              {!isPaused && <ActivityBars />}
            </div>
          </div>
          <button
            type="button"
            className="dashboard__settings-button"
            aria-label="Settings"
            onClick={onOpenSettings}
            {...openerProps(SETTINGS_OPENER)}
          >
            <Settings size={18} />
          </button>
        </div>
        <div className="dashboard__idle-line">
          <Clock className="dashboard__idle-icon" size={16} />
          <div className="dashboard__idle-texts">
            <span className="dashboard__idle-text">
              {isPaused ? "TIMER STANDBY" : `IDLE FOR ${formatIdleTime(idleSeconds)}`}
            </span>
            {quietText !== null && <span className="dashboard__quiet">{quietText}</span>}
          </div>
        </div>
      </header>

      <div className="dashboard__counters">
        <CounterTile icon={Mic} iconClassName="text-zinc-400" label="Slaps" value={String(slaps)} />
        <CounterTile icon={Zap} iconClassName="text-orange-400" label="Nags" value={String(nags)} />
        <CounterTile icon={ChartColumn} iconClassName="text-indigo-400" label="Focus" value={formatFocusTime(focusTime)} />
      </div>

      <div className="dashboard__actions">
        <button type="button" className="dashboard__preview" onClick={onPreview}>
          <Volume2 size={18} />
          <span>Preview Roast</span>
        </button>
        <button type="button" className="dashboard__pause" onClick={onPause} ref={pauseButton}>
          <PauseIcon size={14} fill="currentColor" />
          <span>{isPaused ? "Resume Guard" : "Pause Session"}</span>
        </button>
        {/* Holds its height in every state, so that pausing never moves the card. */}
        <div className="dashboard__pause-extra">
          {!isPaused && <TimedPauseChoices onChoose={pauseFor} />}
          {isPaused && pausedUntil !== null && (
            <p className="dashboard__pause-end">{`until ${formatClockTime(pausedUntil)}`}</p>
          )}
        </div>
      </div>

      <footer className="dashboard__footer">BONKO SYSTEM – RELEASE 2026.04</footer>
    </section>
  );
}
