#include "audio/portaudio_library_win32.h"

#include <portaudio.h>

namespace bonko {

std::unique_lock<std::mutex> PortAudioLibrary::lock() {
  // The one lock for a library that is itself process-wide.
  static std::mutex portAudioCalls;
  return std::unique_lock(portAudioCalls);
}

PortAudioLibrary::PortAudioLibrary() {
  auto guard = lock();
  const PaError result = Pa_Initialize();
  if (result != paNoError) error_ = Pa_GetErrorText(result);
}

PortAudioLibrary::~PortAudioLibrary() {
  if (!ok()) return;
  auto guard = lock();
  Pa_Terminate();
}

}  // namespace bonko
