#include "core/quiet_gate.h"

namespace bonko {

QuietState quietState(const QuietInputs& inputs) {
  QuietState state{
      .reason = inputs.presence,
      .nagsHeld = inputs.doNotDisturb || inputs.outsideHours,
      .detectorsHeld = inputs.doNotDisturb,
  };
  if (state.reason == QuietReason::None) {
    if (inputs.doNotDisturb) {
      state.reason = QuietReason::DoNotDisturb;
    } else if (inputs.outsideHours) {
      state.reason = QuietReason::Hours;
    }
  }
  if (state.reason == QuietReason::Hours) state.quietUntil = inputs.hoursStart;
  return state;
}

}  // namespace bonko
