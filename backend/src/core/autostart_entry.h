#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace bonko {

// The argument every session start is given: the program starts in the tray.
inline constexpr std::string_view kAutostartArgument = "--minimized";

// Why a session could not start `program` (the running program's path, as the
// system gives it: bytes on Linux) from an XDG autostart entry, as a text for the
// user; nullopt when it can. An entry that the session's launchers cannot start
// would otherwise sit there and silently never run.
std::optional<std::string> xdgAutostartRefusal(std::string_view program);

// The XDG autostart entry that starts `program` with the session, or nullopt
// when `program` is refused (above) or a text has a control character.
// `iconName` is the application's icon theme name.
std::optional<std::string> xdgAutostartEntry(std::string_view program, std::string_view name,
                                             std::string_view comment, std::string_view iconName);

// The command of a Windows Run value that starts `program` (UTF-16) in the tray,
// or why it cannot be written, as a text for the user.
std::variant<std::wstring, std::string> runKeyCommand(std::wstring_view program);

// Whether an autostart entry as found on disk starts the program: a desktop
// turns an entry off without removing it (Hidden=true, or GNOME's
// X-GNOME-Autostart-enabled=false), so a file that is there may still be off.
bool xdgAutostartEntryActive(std::string_view entryText);

// Whether the value Windows keeps under StartupApproved\Run for an entry lets it
// run. The settings and Task Manager write it when the user switches an entry
// off (odd first byte) or on again (even); no value at all means on.
bool startupApprovedAllows(std::span<const std::uint8_t> value);

}  // namespace bonko
