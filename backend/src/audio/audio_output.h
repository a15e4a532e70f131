#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/sound_output.h"

namespace bonko {

struct OutputFormat {
  int sampleRate = 0;
  int channels = 0;
};

// The sound output as the playback engine sees it: one sound at a time, fed with
// interleaved 32-bit float samples in `format()`. Only the audio playback thread
// calls it.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  virtual OutputFormat format() const = 0;
  // Readies the output for a new sound, before its first write; `title` is the
  // sound's name, for the desktop's mixer. Empty, or why there is no output at the
  // moment (no sound server, say); a later sound tries again.
  virtual std::string begin(const std::string& title) = 0;
  // Takes as many whole frames as fit without waiting; returns how many it took.
  virtual std::size_t write(std::span<const float> samples) = 0;
  // Starts sounding what has been written (and what will be).
  virtual void start() = 0;
  // Nothing more follows: what was written plays out, then the output goes quiet
  // by itself.
  virtual void finish() = 0;
  // Silences at once and drops whatever was written but not yet heard.
  virtual void stop() = 0;
  // True once the output went away under the current sound (its device or sound
  // server gone): nothing written from then on would be heard.
  virtual bool lost() const = 0;
  // The user's volume and device: the volume holds at once, for the sound playing
  // too; the device from the next sound on. Until told, full volume on the
  // system's default.
  virtual void choose(const OutputSettings& settings) = 0;
};

// An opened output, or the output library's description of why there is none.
struct OpenedOutput {
  std::unique_ptr<AudioOutput> output;
  std::string error;
};
using OutputOpener = std::function<OpenedOutput()>;

// Told the output devices present whenever they change, on a thread of the audio
// library's.
using DevicesChanged = std::function<void(std::vector<OutputDevice> present)>;

// Given what fails on the output's own threads that no caller hears of (a
// device passed over, the devices no longer followed), for the log.
using OutputLog = std::function<void(const std::string& line)>;

// The output with the platform's audio library, opened once for the program's
// life (defined per platform: the sound server on Linux, PortAudio on Windows).
OpenedOutput openDefaultOutput(DevicesChanged devicesChanged, OutputLog log = {});

}  // namespace bonko
