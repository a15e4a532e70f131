#include "audio/microphone_watch.h"

namespace bonko {

std::optional<MicrophoneProblem> MicrophoneWatch::observe(bool running, std::uint64_t soundBuffers,
                                                          std::chrono::nanoseconds now) {
  if (!running) {
    // A stopped stream is never restarted, so there is nothing more to say after
    // the first report, and no stall on top of it.
    if (stopReported_) return std::nullopt;
    stopReported_ = true;
    return MicrophoneProblem::Stopped;
  }
  if (soundBuffers != lastSoundBuffers_) {
    lastSoundBuffers_ = soundBuffers;
    lastProgress_ = now;
    stallReported_ = false;
    return std::nullopt;
  }
  if (lastProgress_ && !stallReported_ && now - *lastProgress_ >= stallAfter_) {
    stallReported_ = true;
    return MicrophoneProblem::Stalled;
  }
  return std::nullopt;
}

bool carriesSound(std::span<const float> samples) noexcept {
  for (const float sample : samples) {
    if (sample != 0.0F) return true;  // NaN included: not silence either
  }
  return false;
}

}  // namespace bonko
