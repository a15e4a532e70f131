#include "audio/portaudio_session.h"

#include <portaudio.h>

namespace bonko {

std::unique_lock<std::mutex> PortAudioSession::lock() {
  // The one lock for a library that is itself process-wide.
  static std::mutex portAudioCalls;
  return std::unique_lock(portAudioCalls);
}

PortAudioSession::PortAudioSession() {
  auto guard = lock();
  const PaError result = Pa_Initialize();
  if (result != paNoError) error_ = Pa_GetErrorText(result);
}

PortAudioSession::~PortAudioSession() {
  if (!ok()) return;
  auto guard = lock();
  Pa_Terminate();
}

}  // namespace bonko
