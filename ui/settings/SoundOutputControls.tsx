import type { PageBackend } from "../backend/client";
import { OutputChoices } from "./OutputChoices";
import type { SoundOutputSettings } from "./settingsGroups";
import { useOutputDevices } from "./useOutputDevices";
import { VolumeControl } from "./VolumeControl";

export interface SoundOutputControlsProps extends SoundOutputSettings {
  backend: Pick<PageBackend, "invoke" | "listen">;
  onPreview: () => void;
}

export function SoundOutputControls({ backend, volume, setVolume, output, setOutput, onPreview }: SoundOutputControlsProps) {
  const present = useOutputDevices(backend);
  return (
    <div className="sound-output">
      <VolumeControl volume={volume} setVolume={setVolume} onPreview={onPreview} />
      <OutputChoices present={present} output={output} setOutput={setOutput} />
    </div>
  );
}
