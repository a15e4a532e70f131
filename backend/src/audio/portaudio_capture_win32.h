#pragma once

#include <portaudio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "audio/microphone_capture.h"
#include "audio/portaudio_library_win32.h"

namespace bonko {

// The default input device as one running PortAudio capture stream: 32-bit float
// samples, interleaved, at the device's default rate, with at most two channels
// (ALSA devices claim up to 32 input channels and no default count). Closed when
// this object goes. The capture of the Windows build; on Linux PortAudio reaches
// the sound server through ALSA's compatibility layer, which polls a source that
// delivers nothing every few milliseconds, so Linux captures with PulseCapture.
class PortAudioCapture final : public MicrophoneCapture {
 public:
  // Null when there is no default input device, or no stream opens or starts on it.
  static std::unique_ptr<PortAudioCapture> open(CaptureHandler onBuffer);
  ~PortAudioCapture() override;
  PortAudioCapture(const PortAudioCapture&) = delete;
  PortAudioCapture& operator=(const PortAudioCapture&) = delete;

  std::uint64_t soundBuffers() const override {
    return soundBuffers_.load(std::memory_order_relaxed);
  }
  std::optional<std::string> failure() const override;

 private:
  explicit PortAudioCapture(CaptureHandler onBuffer) : onBuffer_(std::move(onBuffer)) {}

  static int onCapture(const void* input, void* output, unsigned long frames,
                       const PaStreamCallbackTimeInfo* timing, PaStreamCallbackFlags statusFlags,
                       void* self);
  static void onFinished(void* self);

  struct StreamCloser {
    void operator()(PaStream* stream) const;
  };

  // First in, last out: PortAudio stays initialised until the stream is closed.
  PortAudioLibrary library_;
  CaptureHandler onBuffer_;
  int channels_ = 0;
  std::atomic<std::uint64_t> soundBuffers_{0};
  std::atomic<bool> finished_{false};
  std::unique_ptr<PaStream, StreamCloser> stream_;
};

}  // namespace bonko
