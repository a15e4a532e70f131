#pragma once

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <memory>

#include "platform/linux/dbus/presence_rules.h"

namespace bonko {

// What the login manager (logind, on the system bus) says about the user: the
// session locked or not on the screen, and each wake from sleep. All of it
// arrives as signals; the session's state is read once when logind appears.
class LogindWatch final : public QObject {
  Q_OBJECT

 public:
  explicit LogindWatch(QDBusConnection systemBus);

  bool sessionAway() const { return bonko::sessionAway(session_); }
  std::uint32_t wakeCount() const { return wakeCount_; }

 private slots:
  void prepareForSleep(bool start);
  void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                const QStringList& invalidated);

 private:
  enum class Lookup { Auto, ByProcess };

  void ownerChanged(const QString& newOwner);
  void findSession(Lookup lookup);
  void followSession(const QString& path);
  void readSession();
  void applySession(const QVariantMap& properties);

  QDBusConnection bus_;
  QDBusServiceWatcher owner_;
  // The lookup or read on its way; replacing it drops the one before.
  std::unique_ptr<QDBusPendingCallWatcher> pending_;
  QString sessionPath_;
  LogindSessionState session_;
  std::uint32_t wakeCount_ = 0;
};

}  // namespace bonko
