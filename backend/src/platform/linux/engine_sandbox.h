#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bonko {

// Why the web engine's sandbox cannot start for a process of effective user
// `euid` whose /proc/self/uid_map reads `uidMap`; nothing when it can. The
// sandbox refuses root, and a user namespace's root is root to it too, though
// an ordinary user outside.
std::optional<std::string> engineSandboxRefusal(unsigned euid, std::string_view uidMap);

}  // namespace bonko
