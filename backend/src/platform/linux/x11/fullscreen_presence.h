#pragma once

#include <memory>

#include "core/presence.h"

namespace bonko {

// A full-screen window with the focus, as the X window manager announces it: the
// root window's _NET_ACTIVE_WINDOW, and that window's _NET_WM_STATE holding
// _NET_WM_STATE_FULLSCREEN. Two property reads at most once a second, on an X
// connection of its own opened on the first question while presentations are
// wanted. No display, or no window manager that says: "no".
std::unique_ptr<PresenceSource> makeX11FullscreenPresenceSource();

}  // namespace bonko
