/*
 * Hands out a session bus connection and replaces it when it is lost. No timer drives this: each
 * call checks the connection, and reconnecting happens only when a caller asks. The state is one
 * unlocked static shared by all callers.
 */
#include "platform/linux/dbus/session_bus.h"

#include <QString>
#include <algorithm>
#include <chrono>

#include "platform/linux/dbus/log_category.h"
#include "platform/platform.h"

Q_LOGGING_CATEGORY(lcDbus, "bonko.dbus")

namespace bonko {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFirstWait = std::chrono::milliseconds(500);
constexpr auto kLongestWait = std::chrono::seconds(30);

struct Replacement {
  QString name;  // empty while Qt's own connection is the one
  bool everConnected = false;
  int connections = 0;
  int failedAttempts = 0;
  // Starts at the clock's epoch, so the first attempt after a loss is not held back.
  Clock::time_point nextAttempt;
};

Replacement& replacement() {
  static Replacement state;
  return state;
}

}  // namespace

QDBusConnection sessionBusNow() {
  Replacement& r = replacement();
  QDBusConnection current =
      r.name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(r.name);
  if (current.isConnected()) {
    r.everConnected = true;
    return current;
  }
  // A session without a bus stays without one: no daemon is to be started for it.
  if (!r.everConnected) return current;
  const auto now = Clock::now();
  if (now < r.nextAttempt) return current;
  if (r.failedAttempts == 0) {
    qCWarning(lcDbus) << "the session bus connection is lost; connecting again";
  }
  // Each attempt takes a new number, because connectToBus() hands back the existing connection for
  // a name already in use.
  const QString name = QStringLiteral("bonko-session-%1").arg(++r.connections);
  QDBusConnection fresh = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
  if (!fresh.isConnected()) {
    // A failed attempt still holds its name.
    QDBusConnection::disconnectFromBus(name);
    // Waits 500 ms after the first failure, then 1 s, 2 s and so on; the seventh would be 32 s and
    // is cut to 30. Capping the exponent at 8 keeps the shift from overflowing.
    const auto wait =
        std::min<Clock::duration>(kFirstWait * (1 << std::min(r.failedAttempts, 8)), kLongestWait);
    ++r.failedAttempts;
    r.nextAttempt = now + wait;
    return current;
  }
  // The old replacement is dropped only now, since a failed attempt still returns it.
  if (!r.name.isEmpty()) QDBusConnection::disconnectFromBus(r.name);
  qCWarning(lcDbus) << "connected to the session bus again after" << r.failedAttempts
                    << "failed attempts";
  r.name = name;
  r.failedAttempts = 0;
  return fresh;
}

std::string sessionBusConnectionName() { return sessionBusNow().name().toStdString(); }

}  // namespace bonko
