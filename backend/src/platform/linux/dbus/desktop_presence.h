#pragma once

#include <QDBusConnection>
#include <memory>

#include "core/presence.h"

namespace bonko {

// The Linux desktop's own word on the user's presence, from its D-Bus services:
// idle inhibitors (GNOME's session manager, logind, KDE's power management), a
// locked or inactive session (logind, the screen savers) and waking from sleep
// (logind). Everything lives on the main thread and never waits on a peer.
std::unique_ptr<PresenceSource> makeDesktopPresenceSource(QDBusConnection sessionBus,
                                                          QDBusConnection systemBus);

// The same on the buses of the running session (the system bus as named by
// DBUS_SYSTEM_BUS_ADDRESS, or the usual one).
std::unique_ptr<PresenceSource> makeDesktopPresenceSource();

}  // namespace bonko
