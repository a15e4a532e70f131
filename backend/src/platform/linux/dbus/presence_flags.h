#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/question_pace.h"
#include "platform/linux/dbus/presence_rules.h"

namespace bonko {

// Sends `message` without waiting and without starting a service that is not
// running; the watcher reports the answer (or an error after a few seconds).
std::unique_ptr<QDBusPendingCallWatcher> startCall(QDBusConnection& bus, QDBusMessage message);

// Destroying a watcher from inside its own signal is not allowed: hands it to
// the event loop instead.
void releaseLater(std::unique_ptr<QDBusPendingCallWatcher>& watcher);

// A yes/no that a desktop service announces with a change signal (a screen
// saver's ActiveChanged, KDE's HasInhibitChanged): read once whenever the
// service appears, then followed through the signal. No while the service is
// away, so one that quits while active does not leave it set.
class SignalledFlag final : public QObject {
  Q_OBJECT

 public:
  struct Source {
    QString service;
    QStringList paths;  // read from the first; the signal is heard on each
    QString interface;
    QString getter;        // no arguments, answers one boolean
    QString changeSignal;  // carries one boolean
  };

  SignalledFlag(QDBusConnection bus, Source source);

  bool value() const { return value_; }

 private slots:
  void changed(bool value);

 private:
  void ownerChanged(const QString& newOwner);
  void read();

  QDBusConnection bus_;
  Source source_;
  QDBusServiceWatcher owner_;
  // The read on its way; replacing it drops the answer of the one before.
  std::unique_ptr<QDBusPendingCallWatcher> pending_;
  bool value_ = false;
};

// A yes/no asked of a service that announces no change: a new question at most
// once per pacer spacing, and only when an answer is wanted; the answer is the
// last reply's. A service that is not there, or that does not know the question,
// is not asked again until its name changes hands.
class PolledFlag final : public QObject {
 public:
  // The reply's meaning, or nothing for a reply that does not fit.
  using Interpret = std::function<std::optional<bool>(const QDBusMessage& reply)>;

  PolledFlag(QDBusConnection bus, QDBusMessage question, Interpret interpret);

  // Starts a round when it is time and answers from the last reply.
  bool ask(QuestionPace::Clock::time_point now);
  // Drops the last reply (and any on its way): asking is off for now, and when it
  // is on again the answer must be a fresh one.
  void forget();

 private:
  void ownerChanged(const QString& newOwner);
  void replied(const QDBusMessage& reply);
  void dropRound();

  QDBusConnection bus_;
  QDBusMessage question_;
  Interpret interpret_;
  QuestionPace pacer_;
  QDBusServiceWatcher owner_;
  std::unique_ptr<QDBusPendingCallWatcher> pending_;
  bool value_ = false;
  bool nobodyAnswers_ = false;
};

}  // namespace bonko
