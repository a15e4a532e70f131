#pragma once

#include <string>

#include "core/quiet_reason.h"

namespace bonko {

// What keeps Bonko quiet at one poll, worked out by the backend alone so that
// the page, `--status` and the nag safety net agree.
struct QuietState {
  // The one reason shown: a presence first (it holds the away time at 0 and so
  // explains the clock), then Do Not Disturb, then the working hours.
  QuietReason reason = QuietReason::None;
  // No nag of Bonko's own accord: Do Not Disturb, or outside the working hours.
  // The away time counts on meanwhile, so when this ends a user still idle past
  // the threshold is nagged at once.
  bool nagsHeld = false;
  // No detector sound and no visual alert either: only Do Not Disturb.
  bool detectorsHeld = false;
  // With `Hours`: when they begin again, "09:00".
  std::string quietUntil{};

  bool operator==(const QuietState&) const = default;
};

struct QuietInputs {
  QuietReason presence = QuietReason::None;
  // The desktop's Do Not Disturb is on and the user lets it keep Bonko quiet.
  bool doNotDisturb = false;
  // Working hours are set and the wall clock is outside them.
  bool outsideHours = false;
  // When the hours begin again, for the line the dashboard shows.
  std::string hoursStart{};
};

QuietState quietState(const QuietInputs& inputs);

}  // namespace bonko
