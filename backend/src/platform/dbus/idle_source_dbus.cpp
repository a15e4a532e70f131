#include "platform/dbus/idle_source_dbus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QString>

namespace bonko {
namespace {

// The answer is awaited on the main thread, so a bus peer that hangs must not
// freeze the window for D-Bus's default 25 s.
constexpr int kCallTimeoutMs = 250;

enum class Unit { Milliseconds, Seconds };

class DBusIdleSource final : public IdleSource {
 public:
  DBusIdleSource(QString service, QString path, QString interface, QString method, Unit unit)
      : service_(std::move(service)),
        path_(std::move(path)),
        interface_(std::move(interface)),
        method_(std::move(method)),
        unit_(unit) {}

  std::optional<std::uint64_t> idleMilliseconds() override {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    auto call = QDBusMessage::createMethodCall(service_, path_, interface_, method_);
    QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = reply.arguments().first().toULongLong(&ok);
    if (!ok) return std::nullopt;
    return unit_ == Unit::Seconds ? value * 1000 : value;
  }

 private:
  QString service_, path_, interface_, method_;
  Unit unit_;
};

}  // namespace

std::unique_ptr<IdleSource> makeMutterIdleSource() {
  return std::make_unique<DBusIdleSource>(
      "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
      "org.gnome.Mutter.IdleMonitor", "GetIdletime", Unit::Milliseconds);
}

std::unique_ptr<IdleSource> makeScreenSaverIdleSource() {
  return std::make_unique<DBusIdleSource>("org.freedesktop.ScreenSaver", "/ScreenSaver",
                                          "org.freedesktop.ScreenSaver", "GetSessionIdleTime",
                                          Unit::Seconds);
}

}  // namespace bonko
