/*
 * Reads two desktop settings out of text the caller supplies: whether a list of desktops names
 * KDE, and whether a kdeglobals text turns animations off. Both walk a view of the text piece by
 * piece and leave the caller's string untouched.
 */
#include "core/motion_setting.h"

#include <charconv>

namespace bonko {
namespace {

// Dropping '\r' as well lets lines with Windows line ends match.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

bool isKdeDesktop(std::string_view desktops) {
  while (!desktops.empty()) {
    const auto colon = desktops.find(':');
    // Whole names are compared, with case: "X:KDE" matches, "kde" does not.
    if (desktops.substr(0, colon) == "KDE") return true;
    if (colon == std::string_view::npos) break;
    desktops.remove_prefix(colon + 1);
  }
  return false;
}

std::optional<bool> kdeAnimationsOff(std::string_view kdeglobals) {
  bool inKdeGroup = false;
  std::optional<bool> off;
  while (!kdeglobals.empty()) {
    const auto newline = kdeglobals.find('\n');
    const std::string_view line = trimmed(kdeglobals.substr(0, newline));
    // A last line without a line break uses up the rest, which ends the loop.
    kdeglobals.remove_prefix(newline == std::string_view::npos ? kdeglobals.size() : newline + 1);
    if (line.starts_with('[')) {
      // Any other header leaves the group; a later [KDE] enters it again.
      inKdeGroup = line == "[KDE]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inKdeGroup || equals == std::string_view::npos) continue;
    // A key may carry flags, as in `AnimationDurationFactor[$i]`.
    std::string_view key = trimmed(line.substr(0, equals));
    if (const auto flags = key.find('['); flags != std::string_view::npos) {
      key = trimmed(key.substr(0, flags));
    }
    if (key != "AnimationDurationFactor") continue;
    const std::string_view value = trimmed(line.substr(equals + 1));
    double factor = 0;
    // "0" and "-1" mean off, "0.5" means on, and "0.5x" leaves the earlier answer standing.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), factor);
    // A value that is no number is as if unset; the last one in the group counts.
    if (error == std::errc() && end == value.data() + value.size()) off = factor <= 0;
  }
  return off;
}

}  // namespace bonko
