#include "shell/bridge.h"

#include <QPromise>
#include <QWebEnginePage>
#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include "core/command_dispatch.h"
#include "shell/asset_scheme.h"
#include "shell/log_categories.h"

namespace bonko {
namespace {

QString replyText(const CommandReply& reply) {
  nlohmann::json answer =
      reply.ok ? nlohmann::json{{"ok", reply.value}} : nlohmann::json{{"error", reply.error}};
  return QString::fromStdString(
      answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// What the page hears when a command fails in a way no handler planned for: an
// exception that reached the bridge would otherwise end the program.
CommandReply unexpectedFailure(const QString& operation) {
  try {
    throw;
  } catch (const std::exception& error) {
    return CommandReply::failure(operation.toStdString() + " failed: " + error.what());
  } catch (...) {
    return CommandReply::failure(operation.toStdString() + " failed");
  }
}

QString refusedCallerReply() {
  return replyText(CommandReply::failure("only Bonko's own page may call"));
}

}  // namespace

Bridge::Bridge(QString windowLabel, const QWebEnginePage& page, CommandHandlers& handlers,
               const EventSubscriptions& subscriptions, QObject* parent)
    : QObject(parent),
      windowLabel_(std::move(windowLabel)),
      page_(&page),
      handlers_(handlers),
      subscriptions_(subscriptions) {}

bool Bridge::callerIsPage(const QString& operation) {
  // The channel does not say which document sent a message. Any frame the page
  // has can show only the page's own files, so what the main frame shows at
  // the time of the call tells whether the page is there to make it.
  const QUrl shown = page_ ? page_->url() : QUrl();
  if (isPageOrigin(shown)) {
    refusing_ = false;
    return true;
  }
  if (!std::exchange(refusing_, true)) {
    qCWarning(lcShell).noquote() << "Refused" << operation << "from" << shown.toDisplayString()
                                 << "(not the page)";
  }
  return false;
}

QString Bridge::call(const QString& operation, const QString& argsJson) {
  if (!callerIsPage(operation)) return refusedCallerReply();
  emit called(operation);
  try {
    return replyText(dispatchCommand(windowLabel_.toStdString(), operation.toStdString(),
                                     argsJson.toStdString(), handlers_));
  } catch (...) {
    return replyText(unexpectedFailure(operation));
  }
}

QFuture<QString> Bridge::request(const QString& operation, const QString& argsJson) {
  auto promise = std::make_shared<QPromise<QString>>();
  promise->start();
  QFuture<QString> future = promise->future();
  if (!callerIsPage(operation)) {
    promise->addResult(refusedCallerReply());
    promise->finish();
    return future;
  }
  emit called(operation);
  // A sound's lookup answers from its own thread (QPromise takes results from any).
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto answer = [promise, answered](const CommandReply& reply) {
    if (answered->exchange(true)) return;
    promise->addResult(replyText(reply));
    promise->finish();
  };
  try {
    requestCommand(windowLabel_.toStdString(), operation.toStdString(), argsJson.toStdString(),
                   handlers_, [answer](CommandReply reply) { answer(reply); });
  } catch (...) {
    answer(unexpectedFailure(operation));
  }
  return future;
}

void Bridge::deliver(const std::string& name, const std::string& payloadJson) {
  if (!subscriptions_.wanted(name)) return;
  emit event(QString::fromStdString(name), QString::fromStdString(payloadJson));
}

}  // namespace bonko
