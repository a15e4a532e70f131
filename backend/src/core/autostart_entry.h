#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bonko {

// The argument every session start is given: the program starts in the tray.
inline constexpr std::string_view kAutostartArgument = "--minimized";

// The XDG autostart entry that starts `program` (an absolute path) with the
// session, or nullopt when the path cannot be written into one (a control
// character). `iconName` is the application's icon theme name.
std::optional<std::string> xdgAutostartEntry(std::string_view program, std::string_view name,
                                             std::string_view comment, std::string_view iconName);

// Whether an autostart entry as found on disk starts the program: a desktop
// turns an entry off without removing it (Hidden=true, or GNOME's
// X-GNOME-Autostart-enabled=false), so a file that is there may still be off.
bool xdgAutostartEntryActive(std::string_view entryText);

// Whether the value Windows keeps under StartupApproved\Run for an entry lets it
// run. The settings and Task Manager write it when the user switches an entry
// off (odd first byte) or on again (even); no value at all means on.
bool startupApprovedAllows(std::span<const std::uint8_t> value);

}  // namespace bonko
