#pragma once

#include <memory>

#include "core/presence.h"

namespace bonko {

// Someone watching or listening: a media player on the session bus that says it
// plays, whose process (or one it started) is heard at the sound server.
// Nothing is watched while media is not wanted; the sound server is asked only
// while some player says it plays. Follows the session bus when it restarts.
std::unique_ptr<PresenceSource> makeMediaPresenceSource();

}  // namespace bonko
