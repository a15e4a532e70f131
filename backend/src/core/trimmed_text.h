#pragma once

#include <string_view>

namespace bonko {

// A line of a key file (a desktop entry, KDE's settings) without the blanks
// around it: spaces, tabs, and the carriage return of a file written on Windows.
inline std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace bonko
