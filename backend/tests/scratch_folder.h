#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace bonko {

// A name for a folder of the test's own under the system's temporary folder;
// random, so test programs running side by side never share one.
inline std::filesystem::path scratchFolder(std::string_view prefix) {
  std::random_device random;
  return std::filesystem::temp_directory_path() /
         (std::string(prefix) + std::to_string(random()) + "-" + std::to_string(random()));
}

}  // namespace bonko
