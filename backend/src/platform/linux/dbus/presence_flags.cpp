#include "platform/linux/dbus/presence_flags.h"

#include <QDBusPendingCall>
#include <chrono>
#include <utility>

namespace bonko {
namespace {

// The page asks once a second; its timer's jitter must not make every other
// question wait for the next second.
constexpr auto kRoundSpacing = std::chrono::milliseconds(900);

// Calls `onReply` on the main thread with the answer, unless the returned
// watcher is gone by then.
template <typename OnReply>
std::unique_ptr<QDBusPendingCallWatcher> callAsync(QDBusConnection& bus, QDBusMessage message,
                                                   QObject* context, OnReply onReply) {
  auto watcher = startCall(bus, std::move(message));
  QObject::connect(watcher.get(), &QDBusPendingCallWatcher::finished, context,
                   [onReply](QDBusPendingCallWatcher* done) { onReply(done->reply()); });
  return watcher;
}

std::optional<bool> oneBoolean(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("b")) {
    return std::nullopt;
  }
  return reply.arguments().constFirst().toBool();
}

}  // namespace

std::unique_ptr<QDBusPendingCallWatcher> startCall(QDBusConnection& bus, QDBusMessage message) {
  // Nobody waits on these calls; the limit only frees the way for the next
  // question when a peer hangs.
  constexpr int kCallTimeoutMs = 5000;
  message.setAutoStartService(false);
  return std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(message, kCallTimeoutMs));
}

void releaseLater(std::unique_ptr<QDBusPendingCallWatcher>& watcher) {
  if (watcher) watcher.release()->deleteLater();
}

SignalledFlag::SignalledFlag(QDBusConnection bus, Source source)
    : bus_(std::move(bus)),
      source_(std::move(source)),
      owner_(source_.service, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
  for (const QString& path : std::as_const(source_.paths)) {
    bus_.connect(source_.service, path, source_.interface, source_.changeSignal, this,
                 SLOT(changed(bool)));
  }
  connect(
      &owner_, &QDBusServiceWatcher::serviceOwnerChanged, this,
      [this](const QString&, const QString&, const QString& newOwner) { ownerChanged(newOwner); });
  read();
}

void SignalledFlag::changed(bool value) { value_ = value; }

void SignalledFlag::ownerChanged(const QString& newOwner) {
  value_ = false;
  pending_.reset();
  if (!newOwner.isEmpty()) read();
}

void SignalledFlag::read() {
  if (source_.paths.isEmpty()) return;
  auto question = QDBusMessage::createMethodCall(source_.service, source_.paths.constFirst(),
                                                 source_.interface, source_.getter);
  pending_ = callAsync(bus_, question, this, [this](const QDBusMessage& reply) {
    // A signal may have come first; the reply was sent no earlier than that
    // signal, so it is at least as recent.
    if (auto value = oneBoolean(reply)) value_ = *value;
    releaseLater(pending_);
  });
}

PolledFlag::PolledFlag(QDBusConnection bus, QDBusMessage question, Interpret interpret)
    : bus_(std::move(bus)),
      question_(std::move(question)),
      interpret_(std::move(interpret)),
      pacer_(kRoundSpacing),
      owner_(question_.service(), bus_, QDBusServiceWatcher::WatchForOwnerChange) {
  connect(
      &owner_, &QDBusServiceWatcher::serviceOwnerChanged, this,
      [this](const QString&, const QString&, const QString& newOwner) { ownerChanged(newOwner); });
}

bool PolledFlag::ask(QuestionPace::Clock::time_point now) {
  if (!nobodyAnswers_ && pacer_.tryStart(now)) {
    pending_ =
        callAsync(bus_, question_, this, [this](const QDBusMessage& reply) { replied(reply); });
  }
  return value_;
}

void PolledFlag::forget() {
  value_ = false;
  dropRound();
}

void PolledFlag::ownerChanged(const QString& newOwner) {
  value_ = false;
  nobodyAnswers_ = newOwner.isEmpty();
  dropRound();
}

void PolledFlag::dropRound() {
  if (!pending_) return;
  pending_.reset();
  pacer_.finished();
}

void PolledFlag::replied(const QDBusMessage& reply) {
  pacer_.finished();
  if (reply.type() == QDBusMessage::ErrorMessage) {
    value_ = false;
    nobodyAnswers_ = meansNobodyAnswers(reply.errorName().toStdString());
  } else {
    value_ = interpret_(reply).value_or(false);
  }
  releaseLater(pending_);
}

}  // namespace bonko
