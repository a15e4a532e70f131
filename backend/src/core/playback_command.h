#pragma once

#include <filesystem>
#include <variant>

namespace bonko {

struct PlayCommand {
  std::filesystem::path file;
};
struct StopCommand {};

using PlaybackCommand = std::variant<PlayCommand, StopCommand>;

}  // namespace bonko
