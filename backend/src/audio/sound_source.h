#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "audio/audio_output.h"

namespace bonko {

// A sound decoded a little at a time, already in the output's format.
class SoundSource {
 public:
  virtual ~SoundSource() = default;
  // Fills `samples` (interleaved, a whole number of frames) from where the last
  // read stopped; returns the frames written, 0 once the sound is over.
  virtual std::size_t read(std::span<float> samples) = 0;
};

// Opens a file as a sound in `format`; null when it cannot be played.
using SoundOpener =
    std::function<std::unique_ptr<SoundSource>(const std::filesystem::path&, OutputFormat)>;

}  // namespace bonko
