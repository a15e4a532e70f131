#include "core/autostart_entry.h"

#include <algorithm>

namespace bonko {
namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";

// An Exec argument, quoted when needed, then escaped once more as a desktop
// entry string value (whose own escape character is the backslash); a literal
// percent sign is doubled, since the launcher expands %-codes.
std::string execArgument(std::string_view argument) {
  std::string quoted;
  const bool needsQuotes = argument.find_first_of(kReservedInExec) != std::string_view::npos;
  if (needsQuotes) quoted += '"';
  for (const char c : argument) {
    if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    quoted += c;
  }
  if (needsQuotes) quoted += '"';

  std::string value;
  for (const char c : quoted) {
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '%') {
      value += "%%";
    } else {
      value += c;
    }
  }
  return value;
}

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> xdgAutostartEntry(std::string_view program, std::string_view name,
                                             std::string_view comment, std::string_view iconName) {
  for (const std::string_view text : {program, name, comment, iconName}) {
    if (hasControlCharacter(text)) return std::nullopt;
  }
  std::string entry = "[Desktop Entry]\nType=Application\n";
  entry += "Name=" + std::string(name) + "\n";
  entry += "Comment=" + std::string(comment) + "\n";
  entry += "Exec=" + execArgument(program) + " " + std::string(kAutostartArgument) + "\n";
  entry += "Icon=" + std::string(iconName) + "\n";
  entry += "Terminal=false\n";
  // Give the panel a moment to come up, so the icon finds its tray.
  entry += "X-GNOME-Autostart-enabled=true\n";
  entry += "X-GNOME-Autostart-Delay=5\n";
  entry += "X-KDE-autostart-after=panel\n";
  return entry;
}

bool xdgAutostartEntryActive(std::string_view entryText) {
  bool inMainGroup = false;
  bool active = true;
  while (!entryText.empty()) {
    const auto end = entryText.find('\n');
    const std::string_view line = trimmed(entryText.substr(0, end));
    entryText = end == std::string_view::npos ? std::string_view{} : entryText.substr(end + 1);
    if (line.starts_with('[')) {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if ((key == "Hidden" && value == "true") ||
        (key == "X-GNOME-Autostart-enabled" && value == "false")) {
      active = false;
    }
  }
  return active;
}

bool startupApprovedAllows(std::span<const std::uint8_t> value) {
  return value.empty() || (value.front() & 1U) == 0;
}

}  // namespace bonko
