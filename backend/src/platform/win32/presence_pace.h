#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace bonko {

// Lets a source put its questions to the system at most once per period; in
// between it answers from what it last heard. The page asks about once a second
// while it watches and not at all otherwise, so nothing here runs at rest.
class PresencePace {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  explicit PresencePace(Clock::duration period, Now now = Clock::now)
      : period_(period), now_(std::move(now)) {}

  // True (and the period starts over) when the last question is a period old, or
  // there was none. A clock that went backwards makes a question due too.
  bool due() {
    const Clock::time_point now = now_();
    if (last_ && now >= *last_ && now - *last_ < period_) return false;
    last_ = now;
    return true;
  }

  // The next question is due at once: a switch turned back on is answered fresh.
  void forget() { last_.reset(); }

 private:
  Clock::duration period_;
  Now now_;
  std::optional<Clock::time_point> last_;
};

}  // namespace bonko
