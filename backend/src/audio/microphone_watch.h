#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace bonko {

enum class MicrophoneProblem {
  // The library ended the stream by itself (the device went away or failed).
  Stopped,
  // The stream claims to run but has delivered nothing for a while: over
  // PulseAudio a vanished microphone can leave the stream waiting forever
  // without any error. A working microphone delivers even silence.
  Stalled,
};

// Looks at the input stream every time the microphone thread wakes and says when
// a problem is to be reported: each one once, a stall again only after buffers
// flowed in between.
class MicrophoneWatch {
 public:
  explicit MicrophoneWatch(std::chrono::nanoseconds stallAfter) : stallAfter_(stallAfter) {}

  std::optional<MicrophoneProblem> observe(bool running, std::uint64_t buffersDelivered,
                                           std::chrono::nanoseconds now);

 private:
  std::chrono::nanoseconds stallAfter_;
  std::optional<std::chrono::nanoseconds> lastProgress_;
  std::uint64_t lastBuffers_ = 0;
  bool stallReported_ = false;
  bool stopReported_ = false;
};

}  // namespace bonko
