#pragma once

#include <portaudio.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "audio/portaudio_session.h"

namespace bonko {

// The default input device as one running PortAudio capture stream: 32-bit float
// samples, interleaved, at the device's default rate, with at most two channels
// (ALSA devices claim up to 32 input channels and no default count). Closed when
// this object goes.
class MicrophoneStream {
 public:
  // Called on PortAudio's capture thread with each buffer, all channels together.
  using BufferHandler = std::function<void(std::span<const float> samples)>;

  // Null when there is no default input device or no stream can be opened on it.
  static std::unique_ptr<MicrophoneStream> open(BufferHandler onBuffer);
  ~MicrophoneStream();
  MicrophoneStream(const MicrophoneStream&) = delete;
  MicrophoneStream& operator=(const MicrophoneStream&) = delete;

  // PortAudio's description of the failure, if the stream does not start.
  std::optional<std::string> start();

  // Buffers carrying sound delivered so far; the watch compares successive
  // readings.
  std::uint64_t soundBuffers() const { return soundBuffers_.load(std::memory_order_relaxed); }

  // Nothing while capture runs; otherwise why it does not (the library's words).
  std::optional<std::string> failure() const;

 private:
  explicit MicrophoneStream(BufferHandler onBuffer) : onBuffer_(std::move(onBuffer)) {}

  static int onCapture(const void* input, void* output, unsigned long frames,
                       const PaStreamCallbackTimeInfo* timing, PaStreamCallbackFlags statusFlags,
                       void* self);
  static void onFinished(void* self);

  struct StreamCloser {
    void operator()(PaStream* stream) const;
  };

  // First in, last out: PortAudio stays initialised until the stream is closed.
  PortAudioSession session_;
  BufferHandler onBuffer_;
  int channels_ = 0;
  std::atomic<std::uint64_t> soundBuffers_{0};
  std::atomic<bool> finished_{false};
  std::unique_ptr<PaStream, StreamCloser> stream_;
};

}  // namespace bonko
