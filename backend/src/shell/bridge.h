#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

#include "core/command_handlers.h"
#include "core/event_subscriptions.h"

class QWebEnginePage;

namespace bonko {

// The one object the page sees over the web channel. `call` answers with JSON
// text, {"ok": value} or {"error": message}; `request` answers the same way once
// the operation is done, which for the file dialog is when the user is, and
// meanwhile leaves the channel free for other calls; `event` carries backend
// events the page subscribed to. Only the page's own document, at its origin in
// `page`, is answered: a call made while the page shows anything else is
// refused and runs nothing.
class Bridge final : public QObject {
  Q_OBJECT

 public:
  Bridge(QString windowLabel, const QWebEnginePage& page, CommandHandlers& handlers,
         const EventSubscriptions& subscriptions, QObject* parent = nullptr);

  Q_INVOKABLE QString call(const QString& operation, const QString& argsJson);
  Q_INVOKABLE QFuture<QString> request(const QString& operation, const QString& argsJson);

  // Main thread only.
  void deliver(const std::string& event, const std::string& payloadJson);

 signals:
  void event(const QString& name, const QString& payloadJson);
  // Each call or request of the page, as it arrives: a sign that the page runs.
  void called(const QString& operation);

 private:
  // Logs the first refusal of each run of them.
  bool callerIsPage(const QString& operation);

  QString windowLabel_;
  QPointer<const QWebEnginePage> page_;  // null once the window is gone
  bool refusing_ = false;
  CommandHandlers& handlers_;
  const EventSubscriptions& subscriptions_;
};

}  // namespace bonko
