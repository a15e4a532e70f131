#include "platform/linux/dbus/logind_presence.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QVariant>
#include <utility>

#include "platform/linux/dbus/presence_flags.h"

namespace bonko {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

LogindWatch::LogindWatch(QDBusConnection systemBus)
    : bus_(std::move(systemBus)), owner_(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
  bus_.connect(kService, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), this,
               SLOT(prepareForSleep(bool)));
  connect(
      &owner_, &QDBusServiceWatcher::serviceOwnerChanged, this,
      [this](const QString&, const QString&, const QString& newOwner) { ownerChanged(newOwner); });
  findSession(Lookup::Auto);
}

void LogindWatch::prepareForSleep(bool start) {
  // Going to sleep changes nothing yet; coming back is a fresh start.
  if (!start) ++wakeCount_;
}

void LogindWatch::ownerChanged(const QString& newOwner) {
  // Without logind nothing says the session is away; a new logind knows the
  // session again under the same path, but its state is read afresh.
  session_ = {};
  pending_.reset();
  if (newOwner.isEmpty()) return;
  if (sessionPath_.isEmpty()) {
    findSession(Lookup::Auto);
  } else {
    readSession();
  }
}

void LogindWatch::findSession(Lookup lookup) {
  // "auto" is the caller's own session or, for a program started outside one
  // (a user service), the user's graphical session; an older logind knows only
  // the lookup by process.
  auto question = lookup == Lookup::Auto
                      ? QDBusMessage::createMethodCall(kService, kManagerPath, kManager,
                                                       QStringLiteral("GetSession"))
                            << QStringLiteral("auto")
                      : QDBusMessage::createMethodCall(kService, kManagerPath, kManager,
                                                       QStringLiteral("GetSessionByPID"))
                            << static_cast<uint>(::getpid());
  pending_ = startCall(bus_, question);
  connect(
      pending_.get(), &QDBusPendingCallWatcher::finished, this,
      [this, lookup](QDBusPendingCallWatcher* done) {
        const QDBusMessage reply = done->reply();
        pending_.release()->deleteLater();
        if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("o")) {
          followSession(reply.arguments().constFirst().value<QDBusObjectPath>().path());
        } else if (lookup == Lookup::Auto) {
          findSession(Lookup::ByProcess);
        }
        // Otherwise the program runs outside any session logind knows: there
        // is no lock to see.
      });
}

void LogindWatch::followSession(const QString& path) {
  if (!sessionPath_.isEmpty() && sessionPath_ != path) {
    bus_.disconnect(kService, sessionPath_, kProperties, QStringLiteral("PropertiesChanged"), this,
                    SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
  }
  if (sessionPath_ != path) {
    sessionPath_ = path;
    // Listening first: a change between the read and its answer is not lost.
    bus_.connect(kService, sessionPath_, kProperties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
  }
  readSession();
}

void LogindWatch::readSession() {
  auto question =
      QDBusMessage::createMethodCall(kService, sessionPath_, kProperties, QStringLiteral("GetAll"))
      << kSession;
  pending_ = startCall(bus_, question);
  connect(pending_.get(), &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* done) {
            const QDBusMessage reply = done->reply();
            pending_.release()->deleteLater();
            if (reply.type() != QDBusMessage::ReplyMessage ||
                reply.signature() != QLatin1String("a{sv}")) {
              return;
            }
            applySession(qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
          });
}

void LogindWatch::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                           const QStringList& invalidated) {
  if (interface != kSession) return;
  applySession(changed);
  // A property announced without its value has to be asked for.
  for (const QString& name : invalidated) {
    if (name == QLatin1String("LockedHint") || name == QLatin1String("Active")) {
      readSession();
      return;
    }
  }
}

void LogindWatch::applySession(const QVariantMap& properties) {
  for (auto property = properties.cbegin(); property != properties.cend(); ++property) {
    if (property.value().metaType() != QMetaType::fromType<bool>()) continue;
    applySessionProperty(session_, property.key().toStdString(), property.value().toBool());
  }
}

}  // namespace bonko
