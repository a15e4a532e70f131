#include "platform/linux/dbus/desktop_presence.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/linux/dbus/logind_presence.h"
#include "platform/linux/dbus/presence_flags.h"
#include "platform/linux/dbus/presence_rules.h"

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

class DesktopPresenceSource final : public PresenceSource {
 public:
  DesktopPresenceSource(QDBusConnection sessionBus, QDBusConnection systemBus) {
    if (sessionBus.isConnected()) watchSession(sessionBus);
    if (systemBus.isConnected()) watchSystem(systemBus);
  }

  PresenceSignals current(const PresenceSwitches& wanted) override {
    PresenceSignals presence;
    if (wanted.quietDuringPresentations) {
      const auto now = QuestionPace::Clock::now();
      for (const auto& question : askedInhibitors_) {
        presence.idleInhibited = question->ask(now) || presence.idleInhibited;
      }
      for (const auto& flag : announcedInhibitors_) {
        presence.idleInhibited = presence.idleInhibited || flag->value();
      }
    } else {
      for (const auto& question : askedInhibitors_) question->forget();
    }
    for (const auto& saver : screenSavers_) {
      presence.screenLocked = presence.screenLocked || saver->value();
    }
    if (logind_) {
      presence.screenLocked = presence.screenLocked || logind_->sessionAway();
      presence.wakeCount = logind_->wakeCount();
    }
    return presence;
  }

 private:
  void watchSession(const QDBusConnection& bus) {
    auto isInhibited = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.SessionManager"),
                                                      QStringLiteral("/org/gnome/SessionManager"),
                                                      QStringLiteral("org.gnome.SessionManager"),
                                                      QStringLiteral("IsInhibited"))
                       << kGnomeInhibitIdle;
    askedInhibitors_.push_back(
        std::make_unique<PolledFlag>(bus, std::move(isInhibited), gnomeInhibitedReply));

    announcedInhibitors_.push_back(std::make_unique<SignalledFlag>(
        bus, SignalledFlag::Source{
                 .service = QStringLiteral("org.freedesktop.PowerManagement"),
                 .paths = {QStringLiteral("/org/freedesktop/PowerManagement/Inhibit")},
                 .interface = QStringLiteral("org.freedesktop.PowerManagement.Inhibit"),
                 .getter = QStringLiteral("HasInhibit"),
                 .changeSignal = QStringLiteral("HasInhibitChanged"),
             }));

    // KDE and others publish the freedesktop screen saver at two paths; GNOME
    // Shell its own.
    screenSavers_.push_back(std::make_unique<SignalledFlag>(
        bus, SignalledFlag::Source{
                 .service = QStringLiteral("org.freedesktop.ScreenSaver"),
                 .paths = {QStringLiteral("/ScreenSaver"),
                           QStringLiteral("/org/freedesktop/ScreenSaver")},
                 .interface = QStringLiteral("org.freedesktop.ScreenSaver"),
                 .getter = QStringLiteral("GetActive"),
                 .changeSignal = QStringLiteral("ActiveChanged"),
             }));
    screenSavers_.push_back(std::make_unique<SignalledFlag>(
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

  // Idle inhibitors that have to be asked, and those that announce themselves.
  std::vector<std::unique_ptr<PolledFlag>> askedInhibitors_;
  std::vector<std::unique_ptr<SignalledFlag>> announcedInhibitors_;
  std::vector<std::unique_ptr<SignalledFlag>> screenSavers_;
  std::unique_ptr<LogindWatch> logind_;
};

}  // namespace

std::unique_ptr<PresenceSource> makeDesktopPresenceSource(QDBusConnection sessionBus,
                                                          QDBusConnection systemBus) {
  return std::make_unique<DesktopPresenceSource>(std::move(sessionBus), std::move(systemBus));
}

std::unique_ptr<PresenceSource> makeDesktopPresenceSource() {
  return makeDesktopPresenceSource(QDBusConnection::sessionBus(), QDBusConnection::systemBus());
}

}  // namespace bonko
