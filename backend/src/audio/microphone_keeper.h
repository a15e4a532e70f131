#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/microphone_capture.h"
#include "audio/microphone_watch.h"

namespace bonko {

// What the microphone thread does after one look: the line to print, if any, and
// when to look again. No `wakeAt` means that nothing is due until the switch
// changes, so the thread may block on the switch alone.
struct MicrophoneStep {
  std::optional<std::string> report;
  std::optional<std::chrono::nanoseconds> wakeAt;
};

struct MicrophoneTimings {
  // How often an open capture is looked at.
  std::chrono::nanoseconds watchEvery;
  // How long after a failed open, or a capture that stopped, the next open is
  // tried.
  std::chrono::nanoseconds retryAfter;
  // Silence after sound for this long is a stall (see MicrophoneWatch).
  std::chrono::nanoseconds stallAfter;
};

// Holds the capture exactly while slap detection is on: the microphone is a
// privacy matter (the desktop shows it in use) and costs power, so it is not
// opened for a switch that is off. A capture that stops (device gone, sound
// server restarted) is reported once, released, and opened again after a pause,
// as is one that failed to open: the sound server comes back by itself after a
// suspend or a Bluetooth switch, and a loop of attempts would only burn the CPU
// meanwhile. Belongs to the microphone thread alone: no lock.
class MicrophoneKeeper {
 public:
  using Opener = std::function<std::unique_ptr<MicrophoneCapture>()>;

  MicrophoneKeeper(Opener open, MicrophoneTimings timings)
      : open_(std::move(open)), timings_(timings) {}

  // One look with the switch as it is now.
  MicrophoneStep step(bool detectionOn, std::chrono::nanoseconds now);

  bool isOpen() const { return capture_ != nullptr; }

 private:
  MicrophoneStep watchOpenCapture(std::chrono::nanoseconds now);

  Opener open_;
  MicrophoneTimings timings_;
  std::unique_ptr<MicrophoneCapture> capture_;
  std::optional<MicrophoneWatch> watch_;
  // Kept across a switch off and on: flipping the switch does not bypass the pause.
  std::optional<std::chrono::nanoseconds> retryAt_;
};

}  // namespace bonko
