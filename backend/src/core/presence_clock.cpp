#include "core/presence_clock.h"

#include <algorithm>

namespace bonko {

std::uint64_t PresenceClock::idleMilliseconds(std::uint64_t inputIdleMs,
                                              const PresenceSignals& presence,
                                              const PresenceSwitches& switches, PresenceTime now) {
  bool woke = presence.wakeCount != lastWakeCount_;
  if (lastAsked_) {
    // A clock that went backwards is as good a sign of a broken period as a gap.
    if (now.sinceBoot < lastAsked_->sinceBoot || now.awake < lastAsked_->awake) {
      woke = true;
    } else {
      const auto asleep = (now.sinceBoot - lastAsked_->sinceBoot) - (now.awake - lastAsked_->awake);
      woke = woke || asleep > sleepGap_;
    }
  }
  lastAsked_ = now;
  lastWakeCount_ = presence.wakeCount;

  const bool presenting =
      switches.quietDuringPresentations && (presence.idleInhibited || presence.fullscreenFocused);
  const bool onACall = switches.quietDuringCalls && presence.otherAppRecording;
  if (woke || presence.screenLocked || presenting || onACall) presentAt_ = now.sinceBoot;

  if (!presentAt_) return inputIdleMs;
  const auto sincePresent = static_cast<std::uint64_t>((now.sinceBoot - *presentAt_).count());
  return std::min(inputIdleMs, sincePresent);
}

}  // namespace bonko
