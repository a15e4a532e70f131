import { useId } from "react";
import { useSettledPreview } from "./useSettledPreview";

export interface VolumeControlProps {
  volume: number;
  setVolume: (volume: number) => void;
  /** Plays the active sound once the slider is let go, at the volume it was left at. */
  onPreview: () => void;
}

/** Bonko's own volume: every sound it plays, never the system's volume. */
export function VolumeControl({ volume, setVolume, onPreview }: VolumeControlProps) {
  const sliderId = useId();
  const preview = useSettledPreview(onPreview);
  const percent = `${volume}%`;
  return (
    <div className="sensitivity volume-control">
      <div className="sensitivity__heading">
        <label htmlFor={sliderId}>Volume</label>
        <span className="sensitivity__percent">{percent}</span>
      </div>
      <input
        id={sliderId}
        className="sensitivity__slider"
        type="range"
        min={0}
        max={100}
        step={1}
        value={volume}
        aria-valuetext={percent}
        onPointerDown={preview.grabbed}
        onPointerUp={preview.released}
        onPointerCancel={preview.released}
        onKeyDown={preview.grabbed}
        onKeyUp={preview.released}
        onBlur={preview.released}
        onChange={(event) => {
          setVolume(Number(event.target.value));
          preview.changed();
        }}
      />
    </div>
  );
}
