#include "audio/microphone_capture.h"
#include "audio/pulse_capture.h"

namespace bonko {

// PulseAudio's own protocol, which PipeWire's pulse server speaks as well: the
// server hands over whole fragments and nothing at all while the source is silent
// at the pipe, where ALSA's compatibility layer would poll.
std::unique_ptr<MicrophoneCapture> openMicrophone(CaptureHandler onBuffer) {
  return PulseCapture::open(std::move(onBuffer));
}

}  // namespace bonko
