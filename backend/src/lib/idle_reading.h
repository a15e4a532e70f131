#pragma once

#include <functional>
#include <memory>

#include "core/presence_clock.h"
#include "platform/idle_source.h"
#include "platform/presence_source.h"

namespace bonko {

// Where get_idle_time's answer comes from: the session's time without input,
// what the session says about the user besides input, and the two clocks that
// tell time spent asleep.
struct IdleReading {
  std::unique_ptr<IdleSource> input;
  std::unique_ptr<PresenceSource> presence;
  std::function<PresenceTime()> now = presenceTimeNow;
};

}  // namespace bonko
