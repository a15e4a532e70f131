#include "core/answered_idle_time.h"

#include <algorithm>

namespace bonko {
namespace {

std::uint64_t millisecondsBetween(AnsweredIdleTime::Clock::time_point from,
                                  AnsweredIdleTime::Clock::time_point to) {
  if (to <= from) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

}  // namespace

std::optional<std::uint64_t> AnsweredIdleTime::at(Clock::time_point now) const {
  if (!known_) return std::nullopt;
  return known_->idleMs + millisecondsBetween(known_->at, now);
}

void AnsweredIdleTime::asked(Clock::time_point now) {
  if (known_ && !waiting_ && lastEnded_ && now - *lastEnded_ > kAskingGap) known_.reset();
  asked_ = now;
  waiting_ = true;
}

void AnsweredIdleTime::answered(std::uint64_t idleMs, Clock::time_point asked,
                                Clock::time_point now) {
  if (!isCurrent(asked)) return;
  // The answer holds for some moment while the question was out, so by now the
  // idle time is between `idleMs` and `idleMs` plus that time. The count so far
  // stands if it lies in there (a slower answer than the last does not set the
  // clock back); otherwise the answer moves it as little as it must.
  const std::uint64_t lowest = idleMs;
  const std::uint64_t highest = idleMs + millisecondsBetween(asked, now);
  const std::uint64_t counted = at(now).value_or(lowest);
  known_ = Known{std::clamp(counted, lowest, highest), now};
  gaveUp_ = false;
  silenceSaid_ = false;
  ended(now);
}

void AnsweredIdleTime::refused(Clock::time_point asked, Clock::time_point now) {
  if (!isCurrent(asked)) return;
  known_.reset();
  gaveUp_ = true;
  ended(now);
}

void AnsweredIdleTime::unanswered(Clock::time_point asked, Clock::time_point now) {
  if (!isCurrent(asked)) return;
  gaveUp_ = !known_;
  ended(now);
}

void AnsweredIdleTime::ended(Clock::time_point now) {
  waiting_ = false;
  lastEnded_ = now;
}

bool AnsweredIdleTime::longSilenceBegins(Clock::time_point now) {
  if (!known_ || silenceSaid_ || now - known_->at < kLongSilence) return false;
  silenceSaid_ = true;
  return true;
}

}  // namespace bonko
