#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace bonko {

enum class MicrophoneProblem {
  // The library ended the stream by itself (the device went away or failed).
  Stopped,
  // Sound came in, then none for a while although the stream claims to run. Over
  // PulseAudio a vanished microphone can leave the stream waiting forever without
  // an error, or have it moved to another source, often the monitor of an output,
  // which gives exact digital silence while nothing plays. A working microphone
  // never gives exact zeros for seconds: its own noise is always there.
  Stalled,
};

// Looks at the input stream every time the microphone thread wakes and says when
// a problem is to be reported: each one once, a stall again only after sound
// came in between. A stream that never carried sound is not reported as stalled:
// that is a muted microphone or an idle virtual source, not a lost one.
class MicrophoneWatch {
 public:
  explicit MicrophoneWatch(std::chrono::nanoseconds stallAfter) : stallAfter_(stallAfter) {}

  // `soundBuffers`: how many buffers carrying sound (any sample not zero) the
  // stream has delivered so far.
  std::optional<MicrophoneProblem> observe(bool running, std::uint64_t soundBuffers,
                                           std::chrono::nanoseconds now);

 private:
  std::chrono::nanoseconds stallAfter_;
  std::optional<std::chrono::nanoseconds> lastProgress_;
  std::uint64_t lastSoundBuffers_ = 0;
  bool stallReported_ = false;
  bool stopReported_ = false;
};

// Whether a buffer carries any sound at all: some sample other than exact zero.
// Stops at the first such sample, which for a real microphone is the first one.
bool carriesSound(std::span<const float> samples) noexcept;

}  // namespace bonko
