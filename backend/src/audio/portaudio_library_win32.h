#pragma once

#include <mutex>
#include <string>

namespace bonko {

// Keeps PortAudio initialised for as long as it lives (the library counts
// initialisations). PortAudio's set-up calls share library-wide state and are not
// safe to make from two threads at once, and the playback and microphone threads
// open their streams at the same moment at start-up: every call that opens,
// starts, stops or closes a stream goes through `lock()`.
class PortAudioLibrary {
 public:
  PortAudioLibrary();
  ~PortAudioLibrary();
  PortAudioLibrary(const PortAudioLibrary&) = delete;
  PortAudioLibrary& operator=(const PortAudioLibrary&) = delete;

  bool ok() const { return error_.empty(); }
  // PortAudio's description of why initialisation failed.
  const std::string& error() const { return error_; }

  static std::unique_lock<std::mutex> lock();

 private:
  std::string error_;
};

}  // namespace bonko
