import {
  Bell,
  CalendarClock,
  ChevronLeft,
  Contrast,
  Eye,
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
import type { PageBackend } from "../backend/client";
import { historyOpener } from "../navigation/viewOpeners";
import type { ChartSeries } from "../stats/chartBars";
import { SoundLibrary, type SoundLibraryState } from "../sounds/SoundLibrary";
import { ContrastSwitch } from "./ContrastSwitch";
import { CustomThresholdField } from "./CustomThresholdField";
import { DetectorCard } from "./DetectorCard";
import { IdlePresetButtons } from "./IdlePresetButtons";
import { InterfaceSizeChoices } from "./InterfaceSizeChoices";
import { PresenceSwitches } from "./PresenceSwitches";
import { SwitchRow } from "./SwitchRow";
import { RepeatModeSwitch } from "./RepeatModeSwitch";
import { SensitivityControl } from "./SensitivityControl";
import { SettingsSection } from "./SettingsSection";
import type {
  AlertSettings,
  Appearance,
  DetectorSettings,
  HoursSettings,
  IdleSettings,
  PresenceSettings,
} from "./settingsGroups";
import { StartAtLoginSwitch } from "./StartAtLoginSwitch";
import { StatTile } from "./StatTile";
import { WorkingHoursSetting } from "./WorkingHoursSetting";

export interface SettingsViewProps {
  /** What the view calls itself: previews, the open-file dialog and the log-in entry. */
  backend: Pick<PageBackend, "invoke" | "openAudioFile" | "isStartAtLoginEnabled" | "setStartAtLogin">;
  idle: IdleSettings;
  presence: PresenceSettings;
  hours: HoursSettings;
  detectors: DetectorSettings;
  alerts: AlertSettings;
  library: SoundLibraryState;
  appearance: Appearance;
  slaps: number;
  /** Nags of all time and the days in a row the user was there. */
  statistics: { nagsTotal: number; streak: number };
  /** The desktop asks for the higher-contrast look on its own. */
  isContrastAskedBySystem: boolean;
  /** Opens the chart of the last days, showing `series` first. */
  onOpenHistory: (series: ChartSeries) => void;
  /** Stops any sound, then returns to the dashboard; resolves once done or refused. */
  onBack: () => Promise<void>;
}

/**
 * Every change here takes effect at once through the shell's setters; "Save"
 * stores nothing and, like the back button, only leaves.
 */
export function SettingsView(props: SettingsViewProps) {
  const { backend, idle, presence, hours, detectors, alerts, library, appearance, slaps, statistics, onOpenHistory, onBack } = props;
  const { isContrastAskedBySystem } = props;
  const { idleThreshold, setIdleThreshold } = idle;
  const { isMicSlapEnabled, setIsMicSlapEnabled, isUsbMoanerEnabled, setIsUsbMoanerEnabled } = detectors;
  const isLight = appearance.theme === "light";
  const leave = () => {
    void onBack();
  };

  return (
    <section className="settings-view glass-panel" aria-label="Settings">
      <header className="settings-view__header">
        <div>
          <h1 className="settings-view__title gradient-text" tabIndex={-1}>
            Settings
          </h1>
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
            onClick={appearance.toggleTheme}
          >
            {isLight ? <Moon size={16} aria-hidden="true" /> : <Sun size={16} aria-hidden="true" />}
          </button>
          <button type="button" className="settings-view__icon-button" aria-label="Back" onClick={leave}>
            <ChevronLeft size={16} aria-hidden="true" />
          </button>
        </div>
      </header>

      <div className="settings-view__tiles">
        <StatTile
          top={<Zap className="text-orange-400" size={20} />}
          label="Idle Alerts"
          value={String(statistics.nagsTotal)}
          opener={historyOpener("nags")}
          onOpen={() => {
            onOpenHistory("nags");
          }}
        />
        <StatTile
          top={<Mic className="stat-tile__mic" size={20} />}
          label="Total Slaps"
          value={String(slaps)}
          opener={historyOpener("slaps")}
          onOpen={() => {
            onOpenHistory("slaps");
          }}
        />
        <StatTile
          top="🔥"
          label="Day Streak"
          value={String(statistics.streak)}
          opener={historyOpener("focus")}
          onOpen={() => {
            onOpenHistory("focus");
          }}
        />
      </div>

      <div className="settings-view__scroller">
        <SettingsSection icon={Bell} iconClassName="text-orange-500" title="Idle Detection" className="idle-section">
          <div className="idle-section__timer-row">
            <div>
              <p className="idle-section__heading">Global Timer</p>
              <p className="idle-section__caption">When to start roasted</p>
            </div>
            <RepeatModeSwitch isRepeatEnabled={idle.isRepeatEnabled} setIsRepeatEnabled={idle.setIsRepeatEnabled} />
          </div>
          <IdlePresetButtons idleThreshold={idleThreshold} setIdleThreshold={setIdleThreshold}>
            <CustomThresholdField idleThreshold={idleThreshold} setIdleThreshold={setIdleThreshold} />
          </IdlePresetButtons>
        </SettingsSection>

        <SettingsSection icon={Eye} iconClassName="text-orange-500" title="Alerts" className="presence-section">
          <SwitchRow
            title="Visual alert"
            hint="A notification and the tray icon for each roast"
            isOn={alerts.isVisualAlertEnabled}
            setIsOn={alerts.setIsVisualAlertEnabled}
          />
        </SettingsSection>

        <SettingsSection
          icon={UserCheck}
          iconClassName="text-orange-500"
          title="Presence"
          className="presence-section"
        >
          <PresenceSwitches {...presence} />
        </SettingsSection>

        <SettingsSection
          icon={CalendarClock}
          iconClassName="text-orange-500"
          title="Working Hours"
          className="presence-section"
        >
          <WorkingHoursSetting {...hours} />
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
            <SensitivityControl
              micSensitivity={detectors.micSensitivity}
              setMicSensitivity={detectors.setMicSensitivity}
            />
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
          <SoundLibrary backend={backend} {...library} />
        </SettingsSection>

        <SettingsSection icon={Power} iconClassName="text-orange-500" title="Startup">
          <StartAtLoginSwitch backend={backend} />
        </SettingsSection>

        <SettingsSection icon={Contrast} iconClassName="text-indigo-500" title="Appearance" className="presence-section">
          <ContrastSwitch
            isHigherContrast={appearance.isHigherContrast}
            setIsHigherContrast={appearance.setIsHigherContrast}
            isContrastAskedBySystem={isContrastAskedBySystem}
          />
          <InterfaceSizeChoices
            interfaceSize={appearance.interfaceSize}
            setInterfaceSize={appearance.setInterfaceSize}
          />
        </SettingsSection>
      </div>

      <footer className="settings-view__footer">BONKO SECURED SYSTEM – 2026</footer>
    </section>
  );
}
