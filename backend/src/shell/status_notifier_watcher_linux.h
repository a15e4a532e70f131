#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QString>

#include "platform/platform.h"

namespace bonko {

inline constexpr char kStatusNotifierWatcherService[] = "org.kde.StatusNotifierWatcher";

// The session bus connection the platform holds now: after the bus daemon
// restarts it is a new one (sessionBusConnectionName), and the tray follows it.
inline QDBusConnection liveSessionBus() {
  const std::string name = sessionBusConnectionName();
  return name.empty() ? QDBusConnection::sessionBus()
                      : QDBusConnection(QString::fromStdString(name));
}

inline bool statusNotifierWatcherPresent(const QDBusConnection& bus) {
  return bus.isConnected() && bus.interface() &&
         bus.interface()
             ->isServiceRegistered(QString::fromLatin1(kStatusNotifierWatcherService))
             .value();
}

}  // namespace bonko
