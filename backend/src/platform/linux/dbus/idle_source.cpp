#include "platform/linux/dbus/idle_source.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <cstdlib>

#include "platform/linux/dbus/session_bus.h"

namespace bonko {
namespace {

// The answer is awaited on the main thread, so a bus peer that hangs must not
// freeze the window for D-Bus's default 25 s.
constexpr int kCallTimeoutMs = 250;

// A number from a bus peer, and which connection answered.
struct Answer {
  qulonglong value = 0;
  QString sender;
};

std::optional<Answer> askForNumber(QDBusConnection& bus, const QString& service,
                                   const QString& path, const QString& interface,
                                   const QString& method) {
  if (!bus.isConnected()) return std::nullopt;
  auto call = QDBusMessage::createMethodCall(service, path, interface, method);
  QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  // An error reply (nobody owns the name, or the peer refuses) is no answer.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return std::nullopt;
  }
  bool ok = false;
  const qulonglong value = reply.arguments().first().toULongLong(&ok);
  if (!ok) return std::nullopt;
  return Answer{value, reply.service()};
}

class MutterIdleSource final : public IdleSource {
 public:
  std::optional<std::uint64_t> idleMilliseconds() override {
    auto bus = sessionBusNow();
    auto answer =
        askForNumber(bus, QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                     QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                     QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
    if (!answer) return std::nullopt;
    return answer->value;
  }
};

// Whether `sender` (a unique connection name) also holds KDE's screen saver
// name; nullopt when the bus does not say.
std::optional<bool> heldByKdeScreenSaver(QDBusConnection& bus, const QString& sender) {
  auto call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
  call << QStringLiteral("org.kde.screensaver");
  QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage &&
      reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
    return false;
  }
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return std::nullopt;
  }
  return reply.arguments().first().toString() == sender;
}

class ScreenSaverIdleSource final : public IdleSource {
 public:
  std::optional<std::uint64_t> idleMilliseconds() override {
    auto bus = sessionBusNow();
    auto answer = askForNumber(
        bus, QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime"));
    if (!answer) return std::nullopt;
    // The unit is learnt once per serving connection: a screen saver that is
    // replaced (another desktop's, or the same one restarted) is asked about
    // again.
    if (!unit_ || answer->sender != unitLearntFrom_) {
      const auto kde = heldByKdeScreenSaver(bus, answer->sender);
      const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
      unit_ = screenSaverIdleTimeUnit(kde, desktops ? desktops : "");
      // A guess from the desktop's name is made again next time.
      unitLearntFrom_ = kde ? answer->sender : QString();
    }
    return *unit_ == IdleTimeUnit::Seconds ? answer->value * 1000 : answer->value;
  }

 private:
  std::optional<IdleTimeUnit> unit_;
  QString unitLearntFrom_;
};

}  // namespace

IdleTimeUnit screenSaverIdleTimeUnit(std::optional<bool> servedByKde, std::string_view desktops) {
  if (servedByKde) return *servedByKde ? IdleTimeUnit::Milliseconds : IdleTimeUnit::Seconds;
  while (!desktops.empty()) {
    const auto end = desktops.find(':');
    if (desktops.substr(0, end) == "KDE") return IdleTimeUnit::Milliseconds;
    if (end == std::string_view::npos) break;
    desktops.remove_prefix(end + 1);
  }
  return IdleTimeUnit::Seconds;
}

std::unique_ptr<IdleSource> makeMutterIdleSource() { return std::make_unique<MutterIdleSource>(); }

std::unique_ptr<IdleSource> makeScreenSaverIdleSource() {
  return std::make_unique<ScreenSaverIdleSource>();
}

}  // namespace bonko
