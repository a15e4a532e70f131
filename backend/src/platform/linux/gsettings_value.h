#pragma once

#include <optional>
#include <string>

namespace bonko {

// A boolean of GSettings (GNOME's settings, and those of the desktops built on
// them), read by GLib's own `gsettings` tool in a child process: GSettings in this
// process would leave GLib's threads and a session bus connection of its own
// running all day, and that connection raises SIGTERM in the whole process when
// the bus goes away, which the program otherwise outlives. Nothing when the
// desktop has no such tool, schema or key, or the tool does not answer in time.
std::optional<bool> gsettingsBoolean(const std::string& schema, const std::string& key);

}  // namespace bonko
