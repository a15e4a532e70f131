#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace bonko {

// The idle time as an idle notification tells it. The compositor says only
// "idle" once no input came for `timeout`, and "resumed" at the next input; so
// the last input was `timeout` before "idle" arrived, and until then the user
// counts as present.
class IdleNotificationClock {
 public:
  using Clock = std::chrono::steady_clock;

  explicit IdleNotificationClock(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  void idled(Clock::time_point arrival) {
    // A second "idle" without "resumed" would be the compositor's mistake; the
    // first one is the one that says when input stopped.
    if (!idleSince_) idleSince_ = arrival - timeout_;
  }

  void resumed() { idleSince_.reset(); }

  std::uint64_t idleMilliseconds(Clock::time_point now) const {
    if (!idleSince_ || now <= *idleSince_) return 0;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - *idleSince_).count());
  }

 private:
  std::chrono::milliseconds timeout_;
  std::optional<Clock::time_point> idleSince_;
};

}  // namespace bonko
