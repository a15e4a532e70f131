#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace bonko {

// Names cross the bridge as UTF-8. A path built from a plain std::string would be
// read in the ANSI code page on Windows, so build it from char8_t text instead.
inline std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace bonko
