#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace bonko {

// Readings of a monotonic clock, as time since an arbitrary fixed instant.
using MonotonicClock = std::function<std::chrono::nanoseconds()>;

// std::chrono::steady_clock: CLOCK_MONOTONIC on Linux, QueryPerformanceCounter on
// Windows.
MonotonicClock steadyClock();

// Decides which device-change messages play a sound: at most one accepted trigger
// per whole second. Belongs to the one thread that receives the messages, so it
// takes no lock.
class DeviceThrottle {
 public:
  explicit DeviceThrottle(MonotonicClock clock) : clock_(std::move(clock)) {}

  // Called for every qualifying device message with the sentinel's switch. True
  // when the message is to play a sound; only then is its instant remembered.
  // With the switch off nothing is read or changed, so switching off and on again
  // keeps the last accepted instant. Messages refused by the throttle do not move
  // it either, so a burst cannot push the next sound further out.
  bool admit(bool usbEnabled);

 private:
  MonotonicClock clock_;
  std::optional<std::chrono::nanoseconds> lastAccepted_;
};

}  // namespace bonko
