#include "shell/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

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

QString socketAddress(const QString& dir, const QString& name) {
#ifdef _WIN32
  Q_UNUSED(dir);
  return name;
#else
  return QDir(dir).filePath(name + QStringLiteral(".socket"));
#endif
}

QString lockPath(const QString& dir, const QString& name) {
  return QDir(dir).filePath(name + QStringLiteral(".lock"));
}

std::unique_ptr<QLockFile> makeLock(const QString& dir, const QString& name) {
  auto lock = std::make_unique<QLockFile>(lockPath(dir, name));
  // Only a lock whose process is gone is stale: by default an old lock counts as
  // stale too, and a Bonko that had run for a while would lose it to a new start.
  lock->setStaleLockTime(0);
  return lock;
}

// Whether a live process holds the lock. Taking it to find out is only a look:
// it is let go at once.
bool lockHeld(const QString& dir, const QString& name) {
  auto lock = makeLock(dir, name);
  if (lock->tryLock(0)) {
    lock->unlock();
    return false;
  }
  return lock->error() == QLockFile::LockFailedError;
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

SingleInstance::Outcome SingleInstance::claim(const QString& dir, const QString& name,
                                              const RemoteCommand& startCommand) {
  if (!QDir().mkpath(dir)) return Failed{QStringLiteral("cannot create %1").arg(dir)};
  auto lock = makeLock(dir, name);
  const QString address = socketAddress(dir, name);
  if (!lock->tryLock(0)) {
    if (lock->error() != QLockFile::LockFailedError) {
      return Failed{QStringLiteral("cannot write the lock file in %1").arg(dir)};
    }
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
      QLocalSocket socket;
      socket.connectToServer(address);
      if (socket.waitForConnected(kConnectWaitMs)) {
        // Told is enough: what the running one does with a plain start is its affair.
        exchange(socket, startCommand, kWriteWaitMs);
        return HandedOver{};
      }
      QThread::msleep(kConnectWaitMs);
    }
    return Failed{QStringLiteral("another Bonko holds the lock but does not answer")};
  }
  // Whatever socket is there was left by a run that ended without cleaning up.
  QLocalServer::removeServer(address);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(address)) {
    return Failed{QStringLiteral("cannot listen on %1: %2").arg(address, server->errorString())};
  }
  return Claimed{
      std::unique_ptr<SingleInstance>(new SingleInstance(std::move(lock), std::move(server)))};
}

SingleInstance::SendOutcome SingleInstance::send(const QString& dir, const QString& name,
                                                 const RemoteCommand& command) {
  const QString address = socketAddress(dir, name);
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(address);
    if (socket.waitForConnected(kConnectWaitMs)) {
      auto reply = exchange(socket, command, kReplyWaitMs);
      if (!reply) return NoAnswer{QStringLiteral("Bonko did not answer")};
      return Answered{std::move(*reply)};
    }
    // Nobody listening and nobody holding the lock: not running, said at once,
    // as a status bar asks often. A held lock is a Bonko still starting.
    if (!lockHeld(dir, name)) return NotRunning{};
    QThread::msleep(kConnectWaitMs);
  }
  return NoAnswer{QStringLiteral("Bonko holds its lock but does not listen")};
}

bool SingleInstance::waitUntilGone(const QString& dir, const QString& name, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (lockHeld(dir, name)) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(kGonePollMs);
  }
  return true;
}

SingleInstance::SingleInstance(std::unique_ptr<QLockFile> lock,
                               std::unique_ptr<QLocalServer> server)
    : lock_(std::move(lock)), server_(std::move(server)) {
  connect(server_.get(), &QLocalServer::newConnection, this, [this] { serveConnection(); });
}

SingleInstance::~SingleInstance() {
  server_->close();  // removes the socket file
}

void SingleInstance::serveConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
    QTimer::singleShot(kRequestWaitMs, socket, [socket] {
      if (!socket->property("bonkoRequest").toBool()) socket->abort();
    });
  }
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

QString instanceDir() {
#ifdef _WIN32
  return QDir::tempPath();
#else
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
}

QString instanceName(const QString& applicationId) {
#ifdef _WIN32
  return applicationId + QLatin1Char('-') + qEnvironmentVariable("USERNAME");
#else
  return applicationId;
#endif
}

}  // namespace bonko
