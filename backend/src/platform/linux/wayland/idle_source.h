#pragma once

#include <memory>

#include "core/idle_source.h"

namespace bonko {

// The compositor's own idle notification (ext-idle-notify-v1) on a Wayland
// connection of this source's own. It honours idle inhibitors, so a video or a
// presentation that keeps the screen awake also keeps the user present.
// nullptr when there is no compositor to connect to.
std::unique_ptr<IdleSource> makeWaylandIdleSource();

}  // namespace bonko
