#include "shell/single_instance.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include "shell/log_categories.h"

namespace bonko {
namespace {

// A running instance that holds the lock listens within moments of taking it;
// a start that finds the lock may come in between, so it asks a few times.
constexpr int kConnectAttempts = 20;
constexpr int kConnectWaitMs = 250;
constexpr int kWriteWaitMs = 2000;
// A pause waits for the page to take it, which the running side gives a few
// seconds; a reply is expected well within this.
constexpr int kReplyWaitMs = 10000;
// A status line is a few dozen bytes; more is not a Bonko answering.
constexpr qint64 kMaxReplyBytes = 4096;
// A connection that says nothing is dropped, so it cannot hold a socket for ever.
constexpr int kRequestWaitMs = 10000;
constexpr int kGonePollMs = 100;

QString lockPath(const ChannelPlace& place) {
  return QString::fromStdU16String(place.lockFile.u16string());
}

std::unique_ptr<QLockFile> makeLock(const ChannelPlace& place) {
  auto lock = std::make_unique<QLockFile>(lockPath(place));
  // Only a lock whose process is gone is stale: by default an old lock counts as
  // stale too, and a Bonko that had run for a while would lose it to a new start.
  lock->setStaleLockTime(0);
  return lock;
}

// Whether a live process holds the lock, and which (0 while it is still writing
// its name into the lock). Taking it to find out is only a look: it is let go at once.
struct LockHolder {
  bool held = false;
  qint64 pid = 0;
};
LockHolder lockHolder(QLockFile& lock) {
  if (lock.tryLock(0)) {
    lock.unlock();
    return {};
  }
  if (lock.error() != QLockFile::LockFailedError) return {};
  LockHolder holder{.held = true};
  QString host;
  QString application;
  if (!lock.getLockInfo(&holder.pid, &host, &application)) holder.pid = 0;
  return holder;
}
LockHolder lockHolder(const ChannelPlace& place) { return lockHolder(*makeLock(place)); }

// Connects to the lock holder's channel, or says why not: nothing listens (yet),
// or what listens is not the lock holder, which is then told nothing.
struct Connection {
  std::unique_ptr<QLocalSocket> socket;
  QString refused;
};
Connection connectTo(const ChannelPlace& place, qint64 holderPid) {
  if (holderPid == 0) return {};
  const auto outcome = connectToChannel(place, holderPid);
  if (const auto* wrong = std::get_if<ChannelWrongPeer>(&outcome)) {
    return {nullptr, QString::fromStdString(wrong->reason)};
  }
  const auto* connected = std::get_if<ChannelConnected>(&outcome);
  if (connected == nullptr) return {};
  auto socket = std::make_unique<QLocalSocket>();
  if (!socket->setSocketDescriptor(connected->handle)) {
    closeChannelHandle(connected->handle);
    return {};
  }
  return {std::move(socket), {}};
}

// One request line out, one reply line back.
std::optional<std::string> exchange(QLocalSocket& socket, const RemoteCommand& command,
                                    int replyWaitMs) {
  socket.write(QByteArray::fromStdString(remoteCommandLine(command)) + '\n');
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(kWriteWaitMs)) return std::nullopt;
  }
  QByteArray reply;
  const QDeadlineTimer deadline(replyWaitMs);
  while (!reply.contains('\n')) {
    if (reply.size() > kMaxReplyBytes || deadline.hasExpired()) return std::nullopt;
    if (socket.bytesAvailable() == 0 &&
        !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      reply += socket.readAll();
      if (!reply.contains('\n')) return std::nullopt;
      break;
    }
    reply += socket.readAll();
  }
  return reply.left(reply.indexOf('\n')).toStdString();
}

}  // namespace

SingleInstance::Outcome SingleInstance::claim(const ChannelPlace& place,
                                              const RemoteCommand& startCommand) {
  auto lock = makeLock(place);
  if (!lock->tryLock(0)) {
    if (lock->error() != QLockFile::LockFailedError) {
      return Failed{QStringLiteral("cannot write the lock file %1").arg(lockPath(place))};
    }
    QString refused;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
      auto connection = connectTo(place, lockHolder(*lock).pid);
      if (connection.socket && connection.socket->waitForConnected(kConnectWaitMs)) {
        // Told is enough: what the running one does with a plain start is its affair.
        exchange(*connection.socket, startCommand, kWriteWaitMs);
        return HandedOver{};
      }
      if (!connection.refused.isEmpty()) refused = connection.refused;
      if (!lockHolder(*lock).held) {
        // It ended meanwhile: this start is the instance after all.
        return claim(place, startCommand);
      }
      QThread::msleep(kConnectWaitMs);
    }
    if (!refused.isEmpty()) {
      return HeldElsewhere{QStringLiteral("another Bonko holds the lock, and what answers on its "
                                          "channel is not that Bonko: %1")
                               .arg(refused)};
    }
    return HeldElsewhere{QStringLiteral("another Bonko holds the lock but does not answer")};
  }
  auto instance = std::unique_ptr<SingleInstance>(new SingleInstance(std::move(lock)));
  SingleInstance* self = instance.get();
  auto listening = listenOnChannel(
      place, {.accepted =
                  [self](ChannelHandle connection) {
                    // Queued to the main thread; the listener, and with it this thread's
                    // calls, ends before the object does.
                    QMetaObject::invokeMethod(
                        self, [self, connection] { self->serveConnection(connection); },
                        Qt::QueuedConnection);
                  },
              .refused =
                  [](const std::string& why) {
                    qCWarning(lcShell).noquote()
                        << "one-instance channel: closed unread," << QString::fromStdString(why);
                  }});
  if (auto* error = std::get_if<std::string>(&listening)) {
    return Failed{QString::fromStdString(*error)};
  }
  instance->listener_ = std::move(std::get<std::unique_ptr<ChannelListener>>(listening));
  return Claimed{std::move(instance)};
}

SingleInstance::SendOutcome SingleInstance::send(const ChannelPlace& place,
                                                 const RemoteCommand& command) {
  QString refused;
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    // Nobody holding the lock: not running, said at once, as a status bar asks
    // often. A held lock whose holder does not listen yet is a Bonko still starting.
    const LockHolder holder = lockHolder(place);
    if (!holder.held) return NotRunning{};
    auto connection = connectTo(place, holder.pid);
    if (connection.socket) {
      auto reply = exchange(*connection.socket, command, kReplyWaitMs);
      if (!reply) return NoAnswer{QStringLiteral("Bonko did not answer")};
      return Answered{std::move(*reply)};
    }
    if (!connection.refused.isEmpty()) refused = connection.refused;
    QThread::msleep(kConnectWaitMs);
  }
  if (!refused.isEmpty()) {
    return NoAnswer{
        QStringLiteral("not talking to what answers on Bonko's channel: %1").arg(refused)};
  }
  return NoAnswer{QStringLiteral("Bonko holds its lock but does not listen")};
}

bool SingleInstance::waitUntilGone(const ChannelPlace& place, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (lockHolder(place).held) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(kGonePollMs);
  }
  return true;
}

SingleInstance::SingleInstance(std::unique_ptr<QLockFile> lock) : lock_(std::move(lock)) {}

SingleInstance::~SingleInstance() = default;

void SingleInstance::serveConnection(ChannelHandle connection) {
  auto* socket = new QLocalSocket(this);
  if (!socket->setSocketDescriptor(connection)) {
    qCWarning(lcShell) << "one-instance channel: cannot take a connection:"
                       << socket->errorString();
    closeChannelHandle(connection);
    delete socket;
    return;
  }
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
  QTimer::singleShot(kRequestWaitMs, socket, [socket] {
    if (!socket->property("bonkoRequest").toBool()) socket->abort();
  });
}

void SingleInstance::readRequest(QLocalSocket* socket) {
  // One request per connection: whatever follows it is not read.
  if (socket->property("bonkoRequest").toBool()) {
    socket->readAll();
    return;
  }
  const QByteArray head = socket->peek(static_cast<qint64>(kMaxRemoteLineBytes) + 1);
  const qsizetype end = head.indexOf('\n');
  if (end < 0) {
    if (head.size() > static_cast<qsizetype>(kMaxRemoteLineBytes)) socket->abort();
    return;
  }
  const QByteArray line = socket->read(end + 1).chopped(1);
  socket->setProperty("bonkoRequest", true);

  Reply reply = [socket = QPointer<QLocalSocket>(socket),
                 sent = std::make_shared<bool>(false)](const std::string& text) {
    if (*sent || !socket) return;
    *sent = true;
    socket->write(QByteArray::fromStdString(text) + '\n');
    socket->flush();
    socket->disconnectFromServer();  // once the reply has gone out
  };
  const auto command = parseRemoteCommand(std::string_view(line.constData(), line.size()));
  if (!command) {
    reply(std::string(kReplyErrorPrefix) + "not a Bonko command");
    return;
  }
  if (!handler_) {
    reply(std::string(kReplyErrorPrefix) + "Bonko is still starting");
    return;
  }
  handler_(*command, std::move(reply));
}

}  // namespace bonko
