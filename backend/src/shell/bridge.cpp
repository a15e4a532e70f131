#include "shell/bridge.h"

#include "core/command_dispatch.h"

namespace bonko {

Bridge::Bridge(QString windowLabel, CommandHandlers& handlers,
               const EventSubscriptions& subscriptions, QObject* parent)
    : QObject(parent),
      windowLabel_(std::move(windowLabel)),
      handlers_(handlers),
      subscriptions_(subscriptions) {}

QString Bridge::call(const QString& operation, const QString& argsJson) {
  const CommandReply reply = dispatchCommand(windowLabel_.toStdString(), operation.toStdString(),
                                             argsJson.toStdString(), handlers_);
  nlohmann::json answer =
      reply.ok ? nlohmann::json{{"ok", reply.value}} : nlohmann::json{{"error", reply.error}};
  return QString::fromStdString(
      answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Bridge::deliver(const std::string& name, const std::string& payloadJson) {
  if (!subscriptions_.wanted(name)) return;
  emit event(QString::fromStdString(name), QString::fromStdString(payloadJson));
}

}  // namespace bonko
