#include "platform/linux/dbus/desktop_presence.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/linux/dbus/log_category.h"
#include "platform/linux/dbus/logind_presence.h"
#include "platform/linux/dbus/presence_flags.h"
#include "platform/linux/dbus/presence_rules.h"
#include "platform/linux/dbus/session_bus.h"

namespace bonko {
namespace {

std::optional<bool> gnomeInhibitedReply(const QDBusMessage& reply) {
  if (reply.signature() != QLatin1String("b")) return std::nullopt;
  return reply.arguments().constFirst().toBool();
}

std::optional<bool> logindInhibitorsReply(const QDBusMessage& reply) {
  if (reply.signature() != QLatin1String("a(ssssuu)")) return std::nullopt;
  std::vector<LogindInhibitor> inhibitors;
  const auto list = reply.arguments().constFirst().value<QDBusArgument>();
  list.beginArray();
  while (!list.atEnd()) {
    QString what, who, why, mode;
    uint uid = 0, pid = 0;
    list.beginStructure();
    list >> what >> who >> why >> mode >> uid >> pid;
    list.endStructure();
    inhibitors.push_back({what.toStdString(), mode.toStdString(), uid});
  }
  list.endArray();
  return anyHoldsOffIdle(inhibitors, static_cast<std::uint32_t>(::getuid()));
}

// What the session bus's services say, watched on one connection.
struct SessionWatches {
  QString connection;
  std::vector<std::unique_ptr<PolledFlag>> askedInhibitors;
  std::vector<std::unique_ptr<SignalledFlag>> announcedInhibitors;
  std::vector<std::unique_ptr<SignalledFlag>> screenSavers;
};

class DesktopPresenceSource final : public PresenceSource {
 public:
  // With `followSessionBus`, a session bus that went away and came back (see
  // session_bus.h) is watched anew; what its services said before is forgotten.
  DesktopPresenceSource(QDBusConnection sessionBus, QDBusConnection systemBus,
                        bool followSessionBus)
      : followSessionBus_(followSessionBus) {
    if (sessionBus.isConnected()) watchSession(sessionBus);
    if (systemBus.isConnected()) watchSystem(systemBus);
  }

  PresenceSignals current(const PresenceSwitches& wanted) override {
    if (followSessionBus_) followSessionBus();
    PresenceSignals presence;
    const auto now = QuestionPace::Clock::now();
    auto askInhibitors = [&](const std::vector<std::unique_ptr<PolledFlag>>& questions) {
      for (const auto& question : questions) {
        if (wanted.quietDuringPresentations) {
          presence.idleInhibited = question->ask(now) || presence.idleInhibited;
        } else {
          question->forget();
        }
      }
    };
    askInhibitors(session_.askedInhibitors);
    askInhibitors(askedInhibitors_);
    if (wanted.quietDuringPresentations) {
      for (const auto& flag : session_.announcedInhibitors) {
        presence.idleInhibited = presence.idleInhibited || flag->value();
      }
    }
    for (const auto& saver : session_.screenSavers) {
      presence.screenLocked = presence.screenLocked || saver->value();
    }
    if (logind_) {
      presence.screenLocked = presence.screenLocked || logind_->sessionAway();
      presence.wakeCount = logind_->wakeCount();
    }
    return presence;
  }

 private:
  void followSessionBus() {
    const QDBusConnection bus = sessionBusNow();
    if (!bus.isConnected()) {
      forgetLostSessionBus();
      return;
    }
    if (bus.name() != session_.connection) {
      session_ = SessionWatches{};
      watchSession(bus);
    }
  }

  // A bus that is gone says nothing more and may not come back: a screen saver
  // or an inhibitor it last said was on must not hold the away time meanwhile.
  void forgetLostSessionBus() {
    bool held = false;
    for (const auto& flag : session_.announcedInhibitors) held = held || flag->value();
    for (const auto& saver : session_.screenSavers) held = held || saver->value();
    if (held) {
      qCWarning(lcDbus,
                "The session bus is gone while its services kept Bonko quiet; they are "
                "forgotten");
    }
    const QString lost = session_.connection;
    session_ = SessionWatches{};
    session_.connection = lost;
  }

  void watchSession(const QDBusConnection& bus) {
    session_.connection = bus.name();
    auto isInhibited = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.SessionManager"),
                                                      QStringLiteral("/org/gnome/SessionManager"),
                                                      QStringLiteral("org.gnome.SessionManager"),
                                                      QStringLiteral("IsInhibited"))
                       << kGnomeInhibitIdle;
    session_.askedInhibitors.push_back(
        std::make_unique<PolledFlag>(bus, std::move(isInhibited), gnomeInhibitedReply));

    session_.announcedInhibitors.push_back(std::make_unique<SignalledFlag>(
        bus, SignalledFlag::Source{
                 .service = QStringLiteral("org.freedesktop.PowerManagement"),
                 .paths = {QStringLiteral("/org/freedesktop/PowerManagement/Inhibit")},
                 .interface = QStringLiteral("org.freedesktop.PowerManagement.Inhibit"),
                 .getter = QStringLiteral("HasInhibit"),
                 .changeSignal = QStringLiteral("HasInhibitChanged"),
             }));

    // KDE and others publish the freedesktop screen saver at two paths; GNOME
    // Shell its own.
    session_.screenSavers.push_back(std::make_unique<SignalledFlag>(
        bus, SignalledFlag::Source{
                 .service = QStringLiteral("org.freedesktop.ScreenSaver"),
                 .paths = {QStringLiteral("/ScreenSaver"),
                           QStringLiteral("/org/freedesktop/ScreenSaver")},
                 .interface = QStringLiteral("org.freedesktop.ScreenSaver"),
                 .getter = QStringLiteral("GetActive"),
                 .changeSignal = QStringLiteral("ActiveChanged"),
             }));
    session_.screenSavers.push_back(std::make_unique<SignalledFlag>(
        bus, SignalledFlag::Source{
                 .service = QStringLiteral("org.gnome.ScreenSaver"),
                 .paths = {QStringLiteral("/org/gnome/ScreenSaver")},
                 .interface = QStringLiteral("org.gnome.ScreenSaver"),
                 .getter = QStringLiteral("GetActive"),
                 .changeSignal = QStringLiteral("ActiveChanged"),
             }));
  }

  void watchSystem(const QDBusConnection& bus) {
    auto listInhibitors = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    askedInhibitors_.push_back(
        std::make_unique<PolledFlag>(bus, std::move(listInhibitors), logindInhibitorsReply));
    logind_ = std::make_unique<LogindWatch>(bus);
  }

  const bool followSessionBus_;
  SessionWatches session_;
  // The system bus's: idle inhibitors that have to be asked, and the session.
  std::vector<std::unique_ptr<PolledFlag>> askedInhibitors_;
  std::unique_ptr<LogindWatch> logind_;
};

}  // namespace

std::unique_ptr<PresenceSource> makeDesktopPresenceSource(QDBusConnection sessionBus,
                                                          QDBusConnection systemBus) {
  return std::make_unique<DesktopPresenceSource>(std::move(sessionBus), std::move(systemBus),
                                                 false);
}

std::unique_ptr<PresenceSource> makeDesktopPresenceSource() {
  return std::make_unique<DesktopPresenceSource>(sessionBusNow(), QDBusConnection::systemBus(),
                                                 true);
}

}  // namespace bonko
