#include "core/presence_clock.h"

#include <algorithm>

namespace bonko {

std::uint64_t PresenceClock::idleMilliseconds(std::uint64_t inputIdleMs,
                                              const PresenceSignals& signals,
                                              const PresenceSwitches& switches, Milliseconds now) {
  // A clock that went backwards is as good a sign of a broken period as a gap.
  const bool woke = lastAsked_ && (now < *lastAsked_ || now - *lastAsked_ > sleepGap_);
  lastAsked_ = now;

  const bool presenting =
      switches.quietDuringPresentations && (signals.idleInhibited || signals.fullscreenFocused);
  const bool onACall = switches.quietDuringCalls && signals.otherAppRecording;
  if (woke || signals.screenLocked || presenting || onACall) presentAt_ = now;

  if (!presentAt_) return inputIdleMs;
  const auto sincePresent = static_cast<std::uint64_t>((now - *presentAt_).count());
  return std::min(inputIdleMs, sincePresent);
}

}  // namespace bonko
