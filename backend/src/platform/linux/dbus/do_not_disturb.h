#pragma once

#include <QDBusConnection>
#include <memory>

#include "core/do_not_disturb.h"

namespace bonko {

// The desktops that keep their Do Not Disturb on the session bus. Each is read
// when its service appears on `bus` and then followed through its change
// signal; while the service is away it reads off, so one that quits while on
// leaves nothing set behind (said once in the log, `bonko.dbus`). Main thread
// only.

// KDE: the notification server's `Inhibited` property.
std::unique_ptr<DoNotDisturbSource> makeNotificationServerDoNotDisturb(QDBusConnection bus);

// XFCE: xfce4-notifyd's `/do-not-disturb`, kept by xfconf.
std::unique_ptr<DoNotDisturbSource> makeXfconfDoNotDisturb(QDBusConnection bus);

// Both on the session bus as it is now (session_bus.h): after the bus daemon
// restarted they are watched anew on the connection that replaced the old one.
std::unique_ptr<DoNotDisturbSource> makeSessionBusDoNotDisturb();

}  // namespace bonko
