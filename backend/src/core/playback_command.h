#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "core/sound_output.h"

namespace bonko {

struct PlayCommand {
  std::filesystem::path file;
  // The whole file, read where it was looked up, so that the playback thread does
  // not touch a file system that may answer late; null when it was too large (or
  // could not be read there), and the playback thread opens `file` itself.
  std::shared_ptr<const std::string> contents = nullptr;
  // What every sample is multiplied by, to bring this sound to the level of the
  // others (1: as the file has it).
  float gain = 1.0F;
};
struct StopCommand {};
// The user's volume and output: the sound playing goes on, at the new volume.
struct OutputCommand {
  OutputSettings settings;
};

using PlaybackCommand = std::variant<PlayCommand, StopCommand, OutputCommand>;

}  // namespace bonko
