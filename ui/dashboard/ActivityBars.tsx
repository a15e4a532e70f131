/** Three bars that bob while monitoring runs; mounted afresh on resume, so they restart together. */
export function ActivityBars() {
  return (
    <span className="activity-bars" aria-hidden="true">
      <span className="activity-bars__bar" />
      <span className="activity-bars__bar" />
      <span className="activity-bars__bar" />
    </span>
  );
}
