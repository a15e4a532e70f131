#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace bonko {

// Paces a presence source's questions to the system or a peer: at most one per
// `spacing`; in between the source answers from what it last heard. The page asks
// about once a second while it watches and not at all otherwise, so nothing here
// runs at rest. A question answered later (over D-Bus) also holds the next one back
// until its answer or error has come.
class QuestionPace {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  explicit QuestionPace(Clock::duration spacing, Now now = Clock::now)
      : spacing_(spacing), now_(std::move(now)) {}

  // True (and the spacing starts over) when the last question is a spacing old, or
  // there was none. A clock that went backwards makes a question due too.
  bool due() { return due(now_()); }
  bool due(Clock::time_point now) {
    if (last_ && now >= *last_ && now - *last_ < spacing_) return false;
    last_ = now;
    return true;
  }

  // For a question answered later: true, and it counts as asked and unanswered,
  // when it is due and no earlier one still waits for its answer.
  bool tryStart(Clock::time_point now) {
    if (waiting_ || !due(now)) return false;
    waiting_ = true;
    return true;
  }
  // The question's answer (or error) arrived.
  void finished() { waiting_ = false; }

  // The next question is due at once: a switch turned back on is answered fresh.
  void forget() { last_.reset(); }

 private:
  Clock::duration spacing_;
  Now now_;
  std::optional<Clock::time_point> last_;
  bool waiting_ = false;
};

}  // namespace bonko
