import { useId } from "react";
import { useSettledPreview } from "./useSettledPreview";

export interface SliderControlProps {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  /** The value as the user reads it: beside the label, and what assistive technology says. */
  valueText: string;
  onChange: (value: number) => void;
  /** A line under the slider that describes it. */
  note?: string;
  /** Called once the slider is let go after a change (see useSettledPreview). */
  onPreview?: () => void;
  /** Added to the control's own class. */
  className?: string;
}

const noPreview = () => {};

/** A labelled slider with its value beside the label. */
export function SliderControl({
  label,
  value,
  min,
  max,
  step,
  valueText,
  onChange,
  note,
  onPreview,
  className,
}: SliderControlProps) {
  const sliderId = useId();
  const noteId = useId();
  const preview = useSettledPreview(onPreview ?? noPreview);
  const previewOnRelease = onPreview && {
    onPointerDown: preview.grabbed,
    onPointerUp: preview.released,
    onPointerCancel: preview.released,
    onKeyDown: preview.grabbed,
    onKeyUp: preview.released,
    onBlur: preview.released,
  };
  return (
    <div className={className ? `sensitivity ${className}` : "sensitivity"}>
      <div className="sensitivity__heading">
        <label htmlFor={sliderId}>{label}</label>
        <span className="sensitivity__percent">{valueText}</span>
      </div>
      <input
        id={sliderId}
        className="sensitivity__slider"
        type="range"
        min={min}
        max={max}
        step={step}
        value={value}
        aria-valuetext={valueText}
        aria-describedby={note ? noteId : undefined}
        {...previewOnRelease}
        onChange={(event) => {
          onChange(Number(event.target.value));
          if (onPreview) preview.changed();
        }}
      />
      {note && (
        <p className="sensitivity__note" id={noteId}>
          {note}
        </p>
      )}
    </div>
  );
}
