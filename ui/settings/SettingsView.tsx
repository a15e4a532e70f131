import {
  Bell,
  ChevronLeft,
  Mic,
  MonitorUp,
  Moon,
  Music,
  Power,
  SlidersVertical,
  Sun,
  UserCheck,
  Zap,
} from "lucide-react";
import type { Dispatch, SetStateAction } from "react";
import type { PageBackend } from "../backend";
import type { SoundEntry } from "../sounds/soundCatalogue";
import { SoundLibrary } from "../sounds/SoundLibrary";
import { CustomThresholdField } from "./CustomThresholdField";
import { DetectorCard } from "./DetectorCard";
import { IdlePresetButtons } from "./IdlePresetButtons";
import { PresenceSwitches } from "./PresenceSwitches";
import { RepeatModeSwitch } from "./RepeatModeSwitch";
import { SensitivityControl } from "./SensitivityControl";
import { SettingsSection } from "./SettingsSection";
import { StartAtLoginSwitch } from "./StartAtLoginSwitch";
import { StatTile } from "./StatTile";

export interface SettingsViewProps {
  /** What the view calls itself: previews, the open-file dialog and the log-in entry. */
  backend: Pick<PageBackend, "invoke" | "openAudioFile" | "isStartAtLoginEnabled" | "setStartAtLogin">;
  idleThreshold: number;
  setIdleThreshold: (seconds: number) => void;
  isRepeatEnabled: boolean;
  setIsRepeatEnabled: (enabled: boolean) => void;
  isQuietDuringCalls: boolean;
  setIsQuietDuringCalls: (on: boolean) => void;
  isQuietDuringPresentations: boolean;
  setIsQuietDuringPresentations: (on: boolean) => void;
  activeSoundId: string;
  setActiveSoundId: (id: string) => void;
  sounds: readonly SoundEntry[];
  setSounds: Dispatch<SetStateAction<readonly SoundEntry[]>>;
  isMicSlapEnabled: boolean;
  setIsMicSlapEnabled: (enabled: boolean) => void;
  micSensitivity: number;
  setMicSensitivity: (sensitivity: number) => void;
  isUsbMoanerEnabled: boolean;
  setIsUsbMoanerEnabled: (enabled: boolean) => void;
  slaps: number;
  theme: string;
  toggleTheme: () => void;
  /** Stops any sound, then returns to the dashboard; resolves once done or refused. */
  onBack: () => Promise<void>;
}

/**
 * Every change here takes effect at once through the shell's setters; "Save"
 * stores nothing and, like the back button, only leaves.
 */
export function SettingsView(props: SettingsViewProps) {
  const { idleThreshold, setIdleThreshold, isRepeatEnabled, setIsRepeatEnabled, slaps, theme, toggleTheme, onBack } =
    props;
  const { isMicSlapEnabled, setIsMicSlapEnabled, micSensitivity, setMicSensitivity } = props;
  const { isUsbMoanerEnabled, setIsUsbMoanerEnabled } = props;
  const isLight = theme === "light";
  const leave = () => {
    void onBack();
  };

  return (
    <section className="settings-view glass-panel" aria-label="Settings">
      <header className="settings-view__header">
        <div>
          <h1 className="settings-view__title gradient-text">Settings</h1>
          <p className="settings-view__subtitle">Performance Tuning</p>
        </div>
        <div className="settings-view__actions">
          <button type="button" className="settings-view__save" onClick={leave}>
            Save
          </button>
          <span className="settings-view__divider" aria-hidden="true" />
          <button
            type="button"
            className="settings-view__icon-button"
            aria-label={isLight ? "Switch to dark theme" : "Switch to light theme"}
            onClick={toggleTheme}
          >
            {isLight ? <Moon size={16} aria-hidden="true" /> : <Sun size={16} aria-hidden="true" />}
          </button>
          <button type="button" className="settings-view__icon-button" aria-label="Back" onClick={leave}>
            <ChevronLeft size={16} aria-hidden="true" />
          </button>
        </div>
      </header>

      <div className="settings-view__tiles">
        <StatTile top={<Zap className="text-orange-400" size={20} />} label="Idle Alerts" value="24" />
        <StatTile top={<Mic className="stat-tile__mic" size={20} />} label="Total Slaps" value={String(slaps)} />
        <StatTile top="🔥" label="Day Streak" value="12" />
      </div>

      <div className="settings-view__scroller">
        <SettingsSection icon={Bell} iconClassName="text-orange-500" title="Idle Detection" className="idle-section">
          <div className="idle-section__timer-row">
            <div>
              <p className="idle-section__heading">Global Timer</p>
              <p className="idle-section__caption">When to start roasted</p>
            </div>
            <RepeatModeSwitch isRepeatEnabled={isRepeatEnabled} setIsRepeatEnabled={setIsRepeatEnabled} />
          </div>
          <IdlePresetButtons idleThreshold={idleThreshold} setIdleThreshold={setIdleThreshold}>
            <CustomThresholdField idleThreshold={idleThreshold} setIdleThreshold={setIdleThreshold} />
          </IdlePresetButtons>
        </SettingsSection>

        <SettingsSection
          icon={UserCheck}
          iconClassName="text-orange-500"
          title="Presence"
          className="presence-section"
        >
          <PresenceSwitches
            isQuietDuringCalls={props.isQuietDuringCalls}
            setIsQuietDuringCalls={props.setIsQuietDuringCalls}
            isQuietDuringPresentations={props.isQuietDuringPresentations}
            setIsQuietDuringPresentations={props.setIsQuietDuringPresentations}
          />
        </SettingsSection>

        <SettingsSection
          icon={SlidersVertical}
          iconClassName="text-indigo-500"
          title="Advanced Detection"
          className="detector-section"
        >
          <DetectorCard
            icon={Mic}
            tone="indigo"
            title="Slap Detection"
            subtitle="Microphone Trigger"
            isEnabled={isMicSlapEnabled}
            onToggle={() => {
              setIsMicSlapEnabled(!isMicSlapEnabled);
            }}
          >
            <SensitivityControl micSensitivity={micSensitivity} setMicSensitivity={setMicSensitivity} />
          </DetectorCard>
          <DetectorCard
            icon={MonitorUp}
            tone="emerald"
            title="USB Sentinel"
            subtitle="Plug/Unplug Trigger"
            isEnabled={isUsbMoanerEnabled}
            onToggle={() => {
              setIsUsbMoanerEnabled(!isUsbMoanerEnabled);
            }}
          />
        </SettingsSection>

        <SettingsSection icon={Music} iconClassName="text-rose-500" title="Roast Library">
          <SoundLibrary
            backend={props.backend}
            activeSoundId={props.activeSoundId}
            setActiveSoundId={props.setActiveSoundId}
            sounds={props.sounds}
            setSounds={props.setSounds}
          />
        </SettingsSection>

        <SettingsSection icon={Power} iconClassName="text-orange-500" title="Startup">
          <StartAtLoginSwitch backend={props.backend} />
        </SettingsSection>
      </div>

      <footer className="settings-view__footer">BONKO SECURED SYSTEM – 2026</footer>
    </section>
  );
}
