#include "core/presence.h"

#include <algorithm>

namespace bonko {

std::uint64_t PresenceClock::awayMilliseconds(std::uint64_t inputIdleMs,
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
  const bool watching = switches.quietWhileMediaPlays && presence.mediaPlaying &&
                        Milliseconds(inputIdleMs) < kMediaAloneFor;
  // Media comes after the presentations: it says the least about the user
  // being there.
  presenceReason_ = presence.screenLocked ? QuietReason::Locked
                    : onACall             ? QuietReason::Call
                    : presenting          ? QuietReason::Presentation
                    : watching            ? QuietReason::Media
                                          : QuietReason::None;
  if (woke || presenceReason_ != QuietReason::None) presentAt_ = now.sinceBoot;

  if (!presentAt_) return inputIdleMs;
  const auto sincePresent = static_cast<std::uint64_t>((now.sinceBoot - *presentAt_).count());
  return std::min(inputIdleMs, sincePresent);
}

PresenceSources::PresenceSources(std::vector<std::unique_ptr<PresenceSource>> sources)
    : sources_(std::move(sources)) {
  std::erase(sources_, nullptr);
}

PresenceSignals PresenceSources::current(const PresenceSwitches& wanted) {
  PresenceSignals all;
  for (const auto& source : sources_) {
    const PresenceSignals one = source->current(wanted);
    all.idleInhibited = all.idleInhibited || one.idleInhibited;
    all.fullscreenFocused = all.fullscreenFocused || one.fullscreenFocused;
    all.otherAppRecording = all.otherAppRecording || one.otherAppRecording;
    all.screenLocked = all.screenLocked || one.screenLocked;
    all.mediaPlaying = all.mediaPlaying || one.mediaPlaying;
    all.wakeCount += one.wakeCount;
  }
  return all;
}

std::uint64_t AwayTime::seconds(const PresenceSwitches& switches) {
  const auto input = inputs_.input ? inputs_.input->idleMilliseconds() : std::nullopt;
  const PresenceSignals presence =
      inputs_.presence ? inputs_.presence->current(switches) : PresenceSignals{};
  // Asked even when the session cannot say, so the clock sees every poll and a
  // sleep in between is not missed.
  const auto away = clock_.awayMilliseconds(input.value_or(0), presence, switches, inputs_.now());
  return idleSecondsOrZero(input ? std::optional(away) : std::nullopt);
}

}  // namespace bonko
