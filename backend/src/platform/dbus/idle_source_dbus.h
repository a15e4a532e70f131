#pragma once

#include <memory>

#include "platform/idle_source.h"

namespace bonko {

// Wayland compositors keep input to themselves; these desktops publish the idle
// time on the session bus instead.

// GNOME: Mutter's core idle monitor (milliseconds).
std::unique_ptr<IdleSource> makeMutterIdleSource();

// KDE Plasma and others: the freedesktop screen saver's session idle time.
std::unique_ptr<IdleSource> makeScreenSaverIdleSource();

}  // namespace bonko
