import { BAR_DELAY_STEPS, BAR_STEP_MS, barHeight } from "./barHeights";
import { useAnimationStep } from "./useAnimationStep";

/** Three bars that bob while monitoring runs; mounted afresh on resume, so they restart together. */
export function ActivityBars() {
  const step = useAnimationStep(BAR_STEP_MS);
  return (
    <span className="activity-bars" aria-hidden="true">
      {BAR_DELAY_STEPS.map((delaySteps) => (
        <span key={delaySteps} className="activity-bars__bar" style={{ height: `${barHeight(step, delaySteps)}px` }} />
      ))}
    </span>
  );
}
