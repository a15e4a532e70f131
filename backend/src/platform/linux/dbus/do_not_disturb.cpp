#include "platform/linux/dbus/do_not_disturb.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <utility>

#include "platform/linux/dbus/log_category.h"
#include "platform/linux/dbus/presence_flags.h"
#include "platform/linux/dbus/session_bus.h"

namespace bonko {
namespace {

// What a change signal says of the switch.
struct Heard {
  enum class Kind { Unrelated, Value, ReadAgain };
  Kind kind = Kind::Unrelated;
  bool value = false;
};

struct Setting {
  QString service;
  QString path;
  QString label;  // who, for the log
  QDBusMessage read;
  // The read's reply: the switch, or nothing for a reply that does not fit.
  std::function<std::optional<bool>(const QDBusMessage&)> replied;
  QString signalInterface;
  QStringList signalNames;
  std::function<Heard(const QDBusMessage&)> heard;
};

std::optional<bool> booleanIn(const QVariant& value) {
  const QVariant inner =
      value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
  if (inner.metaType().id() != QMetaType::Bool) return std::nullopt;
  return inner.toBool();
}

std::optional<bool> variantReply(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("v")) {
    return std::nullopt;
  }
  return booleanIn(reply.arguments().constFirst());
}

}  // namespace

// One desktop's switch on one connection.
class AnnouncedSetting final : public QObject, public DoNotDisturbSource {
  Q_OBJECT

 public:
  AnnouncedSetting(QDBusConnection bus, Setting setting)
      : bus_(std::move(bus)),
        setting_(std::move(setting)),
        owner_(setting_.service, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    for (const QString& name : std::as_const(setting_.signalNames)) {
      bus_.connect(setting_.service, setting_.path, setting_.signalInterface, name, this,
                   SLOT(signalled(QDBusMessage)));
    }
    connect(&owner_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
              ownerChanged(newOwner);
            });
    read();
  }

  bool isOn() override { return on_; }

 private slots:
  void signalled(const QDBusMessage& message) {
    const Heard heard = setting_.heard(message);
    switch (heard.kind) {
      case Heard::Kind::Unrelated:
        return;
      case Heard::Kind::Value:
        set(heard.value);
        return;
      case Heard::Kind::ReadAgain:
        read();
        return;
    }
  }

 private:
  void ownerChanged(const QString& newOwner) {
    pending_.reset();
    if (newOwner.isEmpty() && on_) {
      qCWarning(lcDbus, "%s left the session bus while in Do Not Disturb; it reads off now",
                qPrintable(setting_.label));
    }
    on_ = false;
    if (!newOwner.isEmpty()) read();
  }

  void read() {
    pending_ = startCall(bus_, setting_.read);
    connect(pending_.get(), &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
              // A signal may have come first; the reply was sent no earlier, so it
              // is at least as recent. An error (no such service or setting) is off.
              set(setting_.replied(done->reply()).value_or(false));
              releaseLater(pending_);
            });
  }

  void set(bool on) {
    if (on != on_) {
      qCInfo(lcDbus, "%s: Do Not Disturb %s", qPrintable(setting_.label), on ? "on" : "off");
    }
    on_ = on;
  }

  QDBusConnection bus_;
  Setting setting_;
  QDBusServiceWatcher owner_;
  std::unique_ptr<QDBusPendingCallWatcher> pending_;
  bool on_ = false;
};

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

Setting notificationServerSetting() {
  const QString service = QStringLiteral("org.freedesktop.Notifications");
  const QString path = QStringLiteral("/org/freedesktop/Notifications");
  const QString interface = QStringLiteral("org.freedesktop.Notifications");
  auto read =
      QDBusMessage::createMethodCall(service, path, kPropertiesInterface, QStringLiteral("Get"))
      << interface << QStringLiteral("Inhibited");
  return Setting{
      .service = service,
      .path = path,
      .label = QStringLiteral("KDE's notification server"),
      .read = std::move(read),
      .replied = variantReply,
      .signalInterface = kPropertiesInterface,
      .signalNames = {QStringLiteral("PropertiesChanged")},
      .heard =
          [interface](const QDBusMessage& message) {
            const QVariantList args = message.arguments();
            if (message.signature() != QLatin1String("sa{sv}as") ||
                args.at(0).toString() != interface) {
              return Heard{};
            }
            const auto changed = qdbus_cast<QVariantMap>(args.at(1));
            if (auto it = changed.constFind(QStringLiteral("Inhibited")); it != changed.cend()) {
              return Heard{.kind = Heard::Kind::Value, .value = booleanIn(*it).value_or(false)};
            }
            if (qdbus_cast<QStringList>(args.at(2)).contains(QStringLiteral("Inhibited"))) {
              return Heard{.kind = Heard::Kind::ReadAgain};
            }
            return Heard{};
          },
  };
}

Setting xfconfSetting() {
  const QString service = QStringLiteral("org.xfce.Xfconf");
  const QString path = QStringLiteral("/org/xfce/Xfconf");
  const QString interface = QStringLiteral("org.xfce.Xfconf");
  const QString channel = QStringLiteral("xfce4-notifyd");
  const QString property = QStringLiteral("/do-not-disturb");
  auto read =
      QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetProperty"))
      << channel << property;
  return Setting{
      .service = service,
      .path = path,
      .label = QStringLiteral("XFCE's notification settings"),
      .read = std::move(read),
      .replied = variantReply,
      .signalInterface = interface,
      .signalNames = {QStringLiteral("PropertyChanged"), QStringLiteral("PropertyRemoved")},
      .heard =
          [channel, property](const QDBusMessage& message) {
            const QVariantList args = message.arguments();
            if (args.size() < 2 || args.at(0).toString() != channel ||
                args.at(1).toString() != property) {
              return Heard{};
            }
            if (message.member() == QLatin1String("PropertyRemoved")) {
              return Heard{.kind = Heard::Kind::Value, .value = false};
            }
            if (message.signature() != QLatin1String("ssv")) return Heard{};
            return Heard{.kind = Heard::Kind::Value,
                         .value = booleanIn(args.at(2)).value_or(false)};
          },
  };
}

// The settings above on whichever connection the session bus has now.
class SessionBusDoNotDisturb final : public DoNotDisturbSource {
 public:
  SessionBusDoNotDisturb() { follow(); }

  bool isOn() override {
    follow();
    return (notificationServer_ && notificationServer_->isOn()) || (xfconf_ && xfconf_->isOn());
  }

 private:
  void follow() {
    const QDBusConnection bus = sessionBusNow();
    if (!bus.isConnected()) {
      forgetLostBus();
      return;
    }
    if (bus.name() == connection_) return;
    connection_ = bus.name();
    notificationServer_ = makeNotificationServerDoNotDisturb(bus);
    xfconf_ = makeXfconfDoNotDisturb(bus);
  }

  // A bus that is gone says nothing more, and may not come back: what its
  // services said last must not keep the nags held meanwhile.
  void forgetLostBus() {
    const bool wasOn =
        (notificationServer_ && notificationServer_->isOn()) || (xfconf_ && xfconf_->isOn());
    if (wasOn) {
      qCWarning(lcDbus, "The session bus is gone while in Do Not Disturb; it reads off now");
    }
    notificationServer_.reset();
    xfconf_.reset();
  }

  QString connection_;
  std::unique_ptr<DoNotDisturbSource> notificationServer_;
  std::unique_ptr<DoNotDisturbSource> xfconf_;
};

}  // namespace

std::unique_ptr<DoNotDisturbSource> makeNotificationServerDoNotDisturb(QDBusConnection bus) {
  return std::make_unique<AnnouncedSetting>(std::move(bus), notificationServerSetting());
}

std::unique_ptr<DoNotDisturbSource> makeXfconfDoNotDisturb(QDBusConnection bus) {
  return std::make_unique<AnnouncedSetting>(std::move(bus), xfconfSetting());
}

std::unique_ptr<DoNotDisturbSource> makeSessionBusDoNotDisturb() {
  return std::make_unique<SessionBusDoNotDisturb>();
}

}  // namespace bonko

#include "do_not_disturb.moc"
