#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "audio/audio_output.h"
#include "core/playback_command.h"

namespace bonko {

// What one read of a sound gave.
struct SoundRead {
  std::size_t frames = 0;
  // Nothing more will come. While it is false, a read that gave fewer frames than
  // were asked for (none, even) only ran out of its share of work.
  bool finished = false;
};

// A sound decoded a little at a time, already in the output's format.
class SoundSource {
 public:
  virtual ~SoundSource() = default;
  // Fills `samples` (interleaved, a whole number of frames) from where the last
  // read stopped, doing a bounded amount of work whatever the file holds, so the
  // caller can look at its queue between two reads.
  virtual SoundRead read(std::span<float> samples) = 0;
};

// Opens a play's sound (its contents, or else its file) in `format`; null when it
// cannot be played.
using SoundOpener = std::function<std::unique_ptr<SoundSource>(const PlayCommand&, OutputFormat)>;

}  // namespace bonko
