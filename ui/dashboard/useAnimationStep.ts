import { useEffect, useState, useSyncExternalStore } from "react";

/**
 * Counts steps of `stepMs` since the caller mounted, for an animation that moves
 * in visible steps. A timer per step instead of a CSS animation: the engine
 * services a running CSS animation at every display frame, sixty times a second,
 * even when its value stands still, and without a GPU each of those wakes costs.
 * Here the page does nothing between steps, nothing at all while it is hidden
 * (the engine's hidden-page timer throttling is off, so the timer has to stop by
 * itself), and never moves while the user asks for less motion (it goes back to
 * its first step when the ask comes while it runs). After being
 * hidden it takes up the count where the clock has got to.
 */
export function useAnimationStep(stepMs: number): number {
  const [step, setStep] = useState(0);
  const isMotionReduced = usePrefersReducedMotion();

  useEffect(() => {
    if (isMotionReduced) return;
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
  }, [stepMs, isMotionReduced]);

  return isMotionReduced ? 0 : step;
}

const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

/** Whether the user asks for less motion now: the desktop's setting may change while the page runs. */
function usePrefersReducedMotion(): boolean {
  return useSyncExternalStore(followReducedMotion, () => window.matchMedia(REDUCED_MOTION).matches);
}

function followReducedMotion(onChange: () => void): () => void {
  const query = window.matchMedia(REDUCED_MOTION);
  query.addEventListener("change", onChange);
  return () => {
    query.removeEventListener("change", onChange);
  };
}
