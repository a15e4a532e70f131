#include "core/autostart_entry.h"

#include <algorithm>
#include <cstdio>

#include "core/utf8_path.h"

namespace bonko {
namespace {

// Characters that make an Exec argument need quotes. Those that would need an
// escape inside the quotes too (" ` $ \), and %, are refused before it comes to
// that (see kUnlaunchable).
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";

std::string execArgument(std::string_view argument) {
  if (argument.find_first_of(kReservedInExec) == std::string_view::npos) {
    return std::string(argument);
  }
  return '"' + std::string(argument) + '"';
}

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

// Written into the entry correctly, yet no session starts the program: GLib takes
// the path with its %% still doubled and finds no such file; systemd's autostart
// generator unescapes a backslash a second time, and the units it makes for a path
// with a quote, $ or ` are refused when loaded ("special characters").
constexpr std::string_view kUnlaunchable = "%\\\"'`$";

// The path as the user may read it in a message: a control character or a byte
// that is not UTF-8 as \xNN.
std::string shown(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    std::size_t length = 1;
    if (byte >= 0x80) {
      length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      if (!isUtf8(path.substr(i, length))) length = 0;
    }
    if (length == 0 || byte < 0x20 || byte == 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += path.substr(i, length);
      i += length - 1;
    }
  }
  return out;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> xdgAutostartRefusal(std::string_view program) {
  if (program.empty()) return "the path of the running program is not known";
  if (!program.starts_with('/')) return "the program's path is not absolute: " + shown(program);
  if (!isUtf8(program)) {
    return "the program's path is not valid UTF-8, which an autostart entry must be: " +
           shown(program);
  }
  if (hasControlCharacter(program)) {
    return "the program's path holds a line break or another control character, which an "
           "autostart entry cannot carry: " +
           shown(program);
  }
  if (const auto at = program.find_first_of(kUnlaunchable); at != std::string_view::npos) {
    return "the session cannot start a program whose path contains " + std::string(1, program[at]) +
           ": " + std::string(program) +
           " (move Bonko to a folder whose path has none of % \\ \" ' ` $)";
  }
  return std::nullopt;
}

std::optional<std::string> xdgAutostartEntry(std::string_view program, std::string_view name,
                                             std::string_view comment, std::string_view iconName) {
  if (xdgAutostartRefusal(program)) return std::nullopt;
  for (const std::string_view text : {name, comment, iconName}) {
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

std::variant<std::wstring, std::string> runKeyCommand(std::wstring_view program) {
  if (program.empty()) return std::string("the path of the running program is not known");
  // A drive and its root (C:\...) or a share (\\server\share\..., \\?\...): "C:bonko.exe"
  // and "\bonko.exe" hang on the folder or drive current at log-on.
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  const bool onDrive = program.size() >= 3 && program[1] == L':' && separator(program[2]);
  const bool onShare = program.size() >= 2 && separator(program[0]) && separator(program[1]);
  if (!onDrive && !onShare) {
    return "the program's path is not absolute: " + utf8FromWide(program);
  }
  // Neither can be in a Windows file name; a quote would end the quoted path early.
  if (std::any_of(program.begin(), program.end(),
                  [](wchar_t c) { return c == L'"' || c < 0x20; })) {
    return "the program's path holds a quote or a control character: " + utf8FromWide(program);
  }
  std::wstring command = L"\"" + std::wstring(program) + L"\" ";
  for (const char c : kAutostartArgument) command += static_cast<wchar_t>(c);
  // Windows documents the Run value as a command line of at most 260 characters.
  if (command.size() > 260) {
    return "the program's path is too long for Windows to start it at log-on (the command may "
           "have 260 characters): " +
           utf8FromWide(program);
  }
  return command;
}

bool startupApprovedAllows(std::span<const std::uint8_t> value) {
  return value.empty() || (value.front() & 1U) == 0;
}

}  // namespace bonko
