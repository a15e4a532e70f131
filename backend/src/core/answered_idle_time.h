#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace bonko {

// The input idle time of a source that is asked without waiting (a desktop
// service on the bus, which under load takes half a second or more): what its
// answers said, counted on by the clock until the next one comes, so a slow
// answer never reads as input. Only an answer brings the idle time down: one
// that says the user was active, or one lower than the count can be.
//
// A source asked about once a second, one question at a time. The count is
// trusted only while the asking goes on: after a gap (the page paused, so
// nobody asked) the last answer says nothing about now, and the next one is
// waited for.
class AnsweredIdleTime {
 public:
  using Clock = std::chrono::steady_clock;

  // Longer than the page's one-second polls with a slow answer between them.
  static constexpr std::chrono::seconds kAskingGap{5};
  // How long without an answer before the silence is worth a line in the log.
  static constexpr std::chrono::seconds kLongSilence{60};

  // What the idle time is at `now`; nullopt before the first answer, after a
  // refusal, and after a gap in the asking until the next answer.
  std::optional<std::uint64_t> at(Clock::time_point now) const;

  // True while there is nothing to say yet but an answer is on its way: worth
  // waiting for rather than asking a source that is liked less. Not after the
  // source refused or let a question go unanswered.
  bool answerComing() const { return asked_ && !known_ && !gaveUp_; }

  // A question went out at `now`.
  void asked(Clock::time_point now);
  // The answer to the question asked at `asked`, arriving at `now`: the idle
  // time was `idleMs` at some moment between the two.
  void answered(std::uint64_t idleMs, Clock::time_point asked, Clock::time_point now);
  // The source said it cannot tell (nobody serves the name, or it refuses).
  void refused(Clock::time_point asked, Clock::time_point now);
  // No answer came in time: the count goes on from the last one.
  void unanswered(Clock::time_point asked, Clock::time_point now);

  // True once per silence: when `kLongSilence` has gone by since the last
  // answer while the count went on from it.
  bool longSilenceBegins(Clock::time_point now);

 private:
  // A question that is not the newest one asked has been overtaken; its
  // answer would be older news than what is known.
  bool isCurrent(Clock::time_point asked) const { return asked_ && asked == *asked_; }
  void ended(Clock::time_point now);

  struct Known {
    std::uint64_t idleMs = 0;
    Clock::time_point at;
  };
  std::optional<Known> known_;
  std::optional<Clock::time_point> asked_;  // the newest question, answered or not
  bool waiting_ = false;                    // the newest question is still out
  std::optional<Clock::time_point> lastEnded_;
  bool gaveUp_ = false;
  bool silenceSaid_ = false;
};

}  // namespace bonko
