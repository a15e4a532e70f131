/*
 * Judges from the times its caller passes in whether a page still runs, and how long to wait
 * before reloading it.
 */
#include "core/page_life.h"

#include <algorithm>

namespace bonko {

void PageLife::loaded(Moment now) {
  running_ = true;
  loadedAt_ = now;
  heardAt_ = polledAt_ = now;
  lastTick_.reset();
}

std::chrono::milliseconds PageLife::lost(Moment now) {
  running_ = false;
  lastTick_.reset();
  // Quick losses wait 1, 2, 4, 8, 16, 32, then 60 s; a page lost 60 s or more after loading starts
  // again at 1 s.
  if (loadedAt_ && now - *loadedAt_ >= kStableAfter) nextDelay_ = kFirstReloadDelay;
  const std::chrono::milliseconds delay = nextDelay_;
  nextDelay_ = std::min(nextDelay_ * 2, kLongestReloadDelay);
  return delay;
}

void PageLife::heard(Moment now) { heardAt_ = now; }

void PageLife::polled(Moment now) { heardAt_ = polledAt_ = now; }

void PageLife::reported(Moment now) { heardAt_ = polledAt_ = now; }

PageLife::Verdict PageLife::check(Moment now, bool paused) {
  if (!running_) return Verdict::Fine;
  // A gap above 10 s restarts both silences, so this tick cannot report a hang.
  if (lastTick_ && now - *lastTick_ > 2 * kTickInterval) heardAt_ = polledAt_ = now;
  lastTick_ = now;
  if (now - heardAt_ > kSilenceLimit) return Verdict::Hung;
  if (!paused && now - polledAt_ > kSilenceLimit) return Verdict::Hung;
  if (now - heardAt_ >= kTickInterval) return Verdict::Probe;
  return Verdict::Fine;
}

}  // namespace bonko
