/*
 * Hands the buffer handler to a PortAudio stream on the default input.
 */
#include "audio/microphone_capture.h"
#include "audio/microphone_stream.h"

namespace bonko {

std::unique_ptr<MicrophoneCapture> openMicrophone(CaptureHandler onBuffer) {
  return MicrophoneStream::open(std::move(onBuffer));
}

}  // namespace bonko
