/*
 * Adds one Blink setting to a space-separated switch string, either inside the last blink-settings
 * switch found or as a new switch at the end.
 */
#include "core/engine_switches.h"

#include <algorithm>
#include <array>

namespace bonko {
namespace {

// The engine takes a switch with one dash as with two.
constexpr std::array<std::string_view, 2> kBlinkSettings = {"--blink-settings=",
                                                            "-blink-settings="};

}  // namespace

std::string withBlinkSetting(std::string_view flags, std::string_view setting) {
  std::size_t valueAt = std::string_view::npos;
  std::size_t start = 0;
  // No break on a match, so valueAt ends at the last such switch. Without a further space, end is
  // the text's size and start passes it, ending the loop.
  while (start <= flags.size()) {
    const std::size_t end = std::min(flags.find(' ', start), flags.size());
    const std::string_view word = flags.substr(start, end - start);
    for (const std::string_view prefix : kBlinkSettings) {
      if (word.starts_with(prefix)) valueAt = start + prefix.size();
    }
    start = end + 1;
  }

  std::string result(flags);
  if (valueAt == std::string_view::npos) {
    if (!result.empty()) result += ' ';
    return result.append(kBlinkSettings[0]).append(setting);
  }
  // "--blink-settings=a=1" with "b=2" becomes "--blink-settings=b=2,a=1"; an empty value gets no
  // comma.
  const bool valueEmpty = valueAt == flags.size() || flags[valueAt] == ' ';
  result.insert(valueAt, valueEmpty ? std::string(setting) : std::string(setting) + ',');
  return result;
}

}  // namespace bonko
