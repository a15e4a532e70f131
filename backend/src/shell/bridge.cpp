#include "shell/bridge.h"

#include <QPromise>
#include <memory>

#include "core/command_dispatch.h"

namespace bonko {
namespace {

QString replyText(const CommandReply& reply) {
  nlohmann::json answer =
      reply.ok ? nlohmann::json{{"ok", reply.value}} : nlohmann::json{{"error", reply.error}};
  return QString::fromStdString(
      answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

Bridge::Bridge(QString windowLabel, CommandHandlers& handlers,
               const EventSubscriptions& subscriptions, QObject* parent)
    : QObject(parent),
      windowLabel_(std::move(windowLabel)),
      handlers_(handlers),
      subscriptions_(subscriptions) {}

QString Bridge::call(const QString& operation, const QString& argsJson) {
  return replyText(dispatchCommand(windowLabel_.toStdString(), operation.toStdString(),
                                   argsJson.toStdString(), handlers_));
}

QFuture<QString> Bridge::request(const QString& operation, const QString& argsJson) {
  auto promise = std::make_shared<QPromise<QString>>();
  promise->start();
  QFuture<QString> future = promise->future();
  requestCommand(windowLabel_.toStdString(), operation.toStdString(), argsJson.toStdString(),
                 handlers_, [promise](CommandReply reply) {
                   promise->addResult(replyText(reply));
                   promise->finish();
                 });
  return future;
}

void Bridge::deliver(const std::string& name, const std::string& payloadJson) {
  if (!subscriptions_.wanted(name)) return;
  emit event(QString::fromStdString(name), QString::fromStdString(payloadJson));
}

}  // namespace bonko
