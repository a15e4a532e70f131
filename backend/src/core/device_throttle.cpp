#include "core/device_throttle.h"

namespace bonko {

MonotonicClock steadyClock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  };
}

bool DeviceThrottle::admit(bool usbEnabled) {
  if (!usbEnabled) return false;
  const std::chrono::nanoseconds now = clock_();
  if (lastAccepted_) {
    // Whole seconds elapsed; a clock that reads earlier than the last accepted
    // instant counts as no time at all.
    const auto elapsed = now > *lastAccepted_ ? now - *lastAccepted_ : std::chrono::nanoseconds{0};
    if (std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() == 0) return false;
  }
  lastAccepted_ = now;
  return true;
}

}  // namespace bonko
