import { SliderControl } from "./SliderControl";

export interface VolumeControlProps {
  volume: number;
  setVolume: (volume: number) => void;
  /** Plays the active sound once the slider is let go, at the volume it was left at. */
  onPreview: () => void;
}

/** Bonko's own volume: every sound it plays, never the system's volume. */
export function VolumeControl({ volume, setVolume, onPreview }: VolumeControlProps) {
  return (
    <SliderControl
      className="volume-control"
      label="Volume"
      min={0}
      max={100}
      step={1}
      value={volume}
      valueText={`${volume}%`}
      onChange={setVolume}
      onPreview={onPreview}
    />
  );
}
