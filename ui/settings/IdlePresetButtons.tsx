import { type ReactNode, useEffect, useLayoutEffect, useRef } from "react";
import { IDLE_PRESETS } from "./idlePresets";

export interface IdlePresetButtonsProps {
  idleThreshold: number;
  setIdleThreshold: (seconds: number) => void;
  /** Further boxes of the same row (the custom field), after the presets. */
  children?: ReactNode;
}

/**
 * The preset row. One overlay, shared by all presets, sits on the selected
 * one and glides to the next selection; while no preset is selected it fades
 * out where it was, so the next selection glides from the last one.
 */
export function IdlePresetButtons({ idleThreshold, setIdleThreshold, children }: IdlePresetButtonsProps) {
  const rowRef = useRef<HTMLDivElement>(null);
  const overlayRef = useRef<HTMLDivElement>(null);
  const placedRef = useRef(false);

  useLayoutEffect(() => {
    placeOverlay(rowRef.current, overlayRef.current, placedRef.current);
    placedRef.current = true;
  }, [idleThreshold]);

  // A new width can rewrap the row; the overlay jumps along rather than glides.
  useEffect(() => {
    const onResize = () => {
      placeOverlay(rowRef.current, overlayRef.current, false);
    };
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("resize", onResize);
    };
  }, []);

  return (
    <div className="idle-presets" role="group" aria-label="Idle threshold" ref={rowRef}>
      {IDLE_PRESETS.map(({ label, seconds }) => (
        <button
          key={label}
          type="button"
          className={`idle-presets__button${idleThreshold === seconds ? " idle-presets__button--selected" : ""}`}
          aria-pressed={idleThreshold === seconds}
          onClick={() => {
            setIdleThreshold(seconds);
          }}
        >
          {label}
        </button>
      ))}
      {children}
      <div className="idle-presets__overlay" aria-hidden="true" ref={overlayRef} />
    </div>
  );
}

function placeOverlay(row: HTMLElement | null, overlay: HTMLElement | null, glide: boolean) {
  if (!row || !overlay) return;
  const selected = row.querySelector<HTMLElement>(".idle-presets__button--selected");
  overlay.classList.toggle("idle-presets__overlay--shown", selected !== null);
  if (!selected) return;
  if (!glide) overlay.style.transition = "none";
  overlay.style.left = `${selected.offsetLeft}px`;
  overlay.style.top = `${selected.offsetTop}px`;
  overlay.style.width = `${selected.offsetWidth}px`;
  overlay.style.height = `${selected.offsetHeight}px`;
  if (!glide) {
    // Commits the jump before the transition is back in force.
    overlay.getBoundingClientRect();
    overlay.style.transition = "";
  }
}
