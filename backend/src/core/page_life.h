#pragma once

#include <chrono>
#include <optional>

namespace bonko {

// Whether the page is doing its job, from what it was last heard doing, and
// when to load it again once it is lost. The nag loop lives in the page, so a
// renderer that died or hangs would leave Bonko silent for the rest of the run.
//
// A page that is not paused asks the idle time every second; a paused one asks
// nothing, and is only asked whether it still runs its scripts at all (a probe).
// Either kind of silence past `kSilenceLimit` is a hung page. Watching is done at
// ticks `kTickInterval` apart: a tick that comes much later than that means this
// program did not run meanwhile (the machine slept, or was starved), and what
// the page did then is not held against it.
class PageLife {
 public:
  using Clock = std::chrono::steady_clock;
  using Moment = Clock::time_point;

  static constexpr std::chrono::milliseconds kTickInterval{5000};
  static constexpr std::chrono::milliseconds kSilenceLimit{15000};
  // Loads again after 1 s, and after twice as long each time a page loaded
  // again dies sooner than `kStableAfter`, up to a minute.
  static constexpr std::chrono::milliseconds kFirstReloadDelay{1000};
  static constexpr std::chrono::milliseconds kLongestReloadDelay{60000};
  static constexpr std::chrono::milliseconds kStableAfter{60000};

  enum class Verdict { Fine, Probe, Hung };

  // The page has loaded and runs: watched from now on.
  void loaded(Moment now);
  // The page is gone (its renderer ended, or it hung): how long to wait before
  // loading it again. It is not running until the next `loaded`.
  std::chrono::milliseconds lost(Moment now);
  bool running() const { return running_; }

  // Any call from the page, or an answer to a probe.
  void heard(Moment now);
  // The page asked the idle time: its nag loop runs.
  void polled(Moment now);
  // The page reported its pause (or its end): its polls start or stop now.
  void reported(Moment now);

  // At each tick: whether the page is fine, should be probed, or is hung.
  Verdict check(Moment now, bool paused);

 private:
  bool running_ = false;
  Moment heardAt_{};
  Moment polledAt_{};
  std::optional<Moment> lastTick_;
  std::optional<Moment> loadedAt_;
  std::chrono::milliseconds nextDelay_{kFirstReloadDelay};
};

}  // namespace bonko
