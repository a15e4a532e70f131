import type { SoundEntry } from "../sounds/soundCatalogue";
import { IdlePresetButtons } from "./IdlePresetButtons";

export interface SettingsViewProps {
  idleThreshold: number;
  setIdleThreshold: (seconds: number) => void;
  isRepeatEnabled: boolean;
  setIsRepeatEnabled: (enabled: boolean) => void;
  activeSoundId: string;
  setActiveSoundId: (id: string) => void;
  sounds: readonly SoundEntry[];
  setSounds: (sounds: readonly SoundEntry[]) => void;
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
 * The settings view's frame: a title, the way back and the threshold presets.
 * The rest of its sections (custom threshold, repeat mode, the detectors, the
 * sound library, the theme button) are still to come.
 */
export function SettingsView({ idleThreshold, setIdleThreshold, onBack }: SettingsViewProps) {
  return (
    <section className="settings-view glass-panel" aria-label="Settings">
      <header className="settings-view__header">
        <h1 className="settings-view__title gradient-text">Settings</h1>
        <button
          type="button"
          className="settings-view__save"
          onClick={() => {
            void onBack();
          }}
        >
          Save
        </button>
      </header>
      <IdlePresetButtons idleThreshold={idleThreshold} setIdleThreshold={setIdleThreshold} />
    </section>
  );
}
