#include "audio/microphone_watch.h"

namespace bonko {

std::optional<MicrophoneProblem> MicrophoneWatch::observe(bool running,
                                                          std::uint64_t buffersDelivered,
                                                          std::chrono::nanoseconds now) {
  if (!running) {
    // A stopped stream is never restarted, so there is nothing more to say after
    // the first report, and no stall on top of it.
    if (stopReported_) return std::nullopt;
    stopReported_ = true;
    return MicrophoneProblem::Stopped;
  }
  if (!lastProgress_ || buffersDelivered != lastBuffers_) {
    lastBuffers_ = buffersDelivered;
    lastProgress_ = now;
    stallReported_ = false;
    return std::nullopt;
  }
  if (!stallReported_ && now - *lastProgress_ >= stallAfter_) {
    stallReported_ = true;
    return MicrophoneProblem::Stalled;
  }
  return std::nullopt;
}

}  // namespace bonko
