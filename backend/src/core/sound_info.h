#pragma once

#include <string>

namespace bonko {

// One sound as the page describes it. Only `file` is ever read by the backend.
struct SoundInfo {
  std::string id;
  std::string name;
  std::string file;

  bool operator==(const SoundInfo&) const = default;
};

}  // namespace bonko
