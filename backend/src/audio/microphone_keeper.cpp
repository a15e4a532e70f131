/*
 * Turns the switch and the clock into one decision per call: release, wait, open or watch. A
 * successful open sets the capture and its watch together and both are dropped together, so
 * `watchOpenCapture` may dereference either. A failure sets `retryAt_`, which holds back the next
 * open.
 */
#include "audio/microphone_keeper.h"

namespace bonko {

MicrophoneStep MicrophoneKeeper::step(bool detectionOn, std::chrono::nanoseconds now) {
  if (!detectionOn) {
    capture_.reset();
    watch_.reset();
    return {};
  }
  if (capture_) return watchOpenCapture(now);
  // With a one-second pause, a failure at 10.0 s makes a look at 10.4 s return 11.0 s without
  // opening.
  if (retryAt_ && now < *retryAt_) return {.report = std::nullopt, .wakeAt = retryAt_};

  capture_ = open_();
  if (!capture_) {
    retryAt_ = now + timings_.retryAfter;
    return {.report = std::nullopt, .wakeAt = retryAt_};
  }
  retryAt_.reset();
  watch_.emplace(timings_.stallAfter);
  return {.report = std::nullopt, .wakeAt = now + timings_.watchEvery};
}

MicrophoneStep MicrophoneKeeper::watchOpenCapture(std::chrono::nanoseconds now) {
  const std::optional<std::string> failure = capture_->failure();
  const std::optional<MicrophoneProblem> problem =
      watch_->observe(!failure, capture_->soundBuffers(), now);
  if (problem == MicrophoneProblem::Stopped) {
    // A stopped capture never resumes by itself: a new one is the only way back.
    capture_.reset();
    watch_.reset();
    retryAt_ = now + timings_.retryAfter;
    // `observe` gives Stopped only when `failure` holds a text, so this dereference is valid.
    return {.report = *failure, .wakeAt = retryAt_};
  }
  MicrophoneStep next{.report = std::nullopt, .wakeAt = now + timings_.watchEvery};
  if (problem == MicrophoneProblem::Stalled) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timings_.stallAfter);
    next.report = "no audio from the input device for " + std::to_string(seconds.count()) + " s";
  }
  return next;
}

}  // namespace bonko
