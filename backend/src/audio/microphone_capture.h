#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace bonko {

// Called on the audio library's own thread with each captured buffer: 32-bit float
// samples, full scale ±1.0, all channels interleaved.
using CaptureHandler = std::function<void(std::span<const float> samples)>;

// One running capture from the default recording device, stopped and released
// when the object goes. The microphone thread holds one only while slap detection
// is on and looks at it every time it wakes.
class MicrophoneCapture {
 public:
  virtual ~MicrophoneCapture() = default;

  // Nothing while capture runs; otherwise why it does not (the library's words).
  virtual std::optional<std::string> failure() const = 0;

  // Buffers carrying sound delivered so far; the stall watch compares successive
  // readings.
  virtual std::uint64_t soundBuffers() const = 0;
};

// Opens and starts capture from the default recording device with the platform's
// audio library. Null when there is no such device or it cannot be opened or
// started: the caller tries again later, so nothing is reported here.
std::unique_ptr<MicrophoneCapture> openMicrophone(CaptureHandler onBuffer);

}  // namespace bonko
