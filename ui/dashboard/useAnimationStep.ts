import { useEffect, useState } from "react";

/**
 * Counts steps of `stepMs` since the caller mounted, for an animation that moves
 * in visible steps. A timer per step instead of a CSS animation: the engine
 * services a running CSS animation at every display frame, sixty times a second,
 * even when its value stands still, and without a GPU each of those wakes costs.
 * Here the page does nothing between steps, nothing at all while it is hidden
 * (the engine's hidden-page timer throttling is off, so the timer has to stop by
 * itself), and never moves for users who asked for less motion. After being
 * hidden it takes up the count where the clock has got to.
 */
export function useAnimationStep(stepMs: number): number {
  const [step, setStep] = useState(0);

  useEffect(() => {
    if (window.matchMedia("(prefers-reduced-motion: reduce)").matches) return;
    const start = Date.now();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stepsSoFar = () => Math.floor((Date.now() - start) / stepMs);
    const scheduleNext = () => {
      timer = setTimeout(
        () => {
          setStep(stepsSoFar());
          scheduleNext();
        },
        (stepsSoFar() + 1) * stepMs - (Date.now() - start),
      );
    };
    const followVisibility = () => {
      clearTimeout(timer);
      timer = undefined;
      if (document.visibilityState === "visible") scheduleNext();
    };
    followVisibility();
    document.addEventListener("visibilitychange", followVisibility);
    return () => {
      document.removeEventListener("visibilitychange", followVisibility);
      clearTimeout(timer);
    };
  }, [stepMs]);

  return step;
}
