#include "shell/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace bonko {
namespace {

// A running instance that holds the lock listens within moments of taking it;
// a start that finds the lock may come in between, so it asks a few times.
constexpr int kConnectAttempts = 20;
constexpr int kConnectWaitMs = 250;
constexpr int kWriteWaitMs = 2000;

QString socketAddress(const QString& dir, const QString& name) {
#ifdef _WIN32
  Q_UNUSED(dir);
  return name;
#else
  return QDir(dir).filePath(name + QStringLiteral(".socket"));
#endif
}

bool tellRunningInstance(const QString& address, SingleInstance::Wish wish) {
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(address);
    if (socket.waitForConnected(kConnectWaitMs)) {
      const char byte = static_cast<char>(wish);
      socket.write(&byte, 1);
      const bool written = socket.waitForBytesWritten(kWriteWaitMs);
      socket.disconnectFromServer();
      return written;
    }
    QThread::msleep(kConnectWaitMs);
  }
  return false;
}

}  // namespace

SingleInstance::Outcome SingleInstance::claim(const QString& dir, const QString& name, Wish wish) {
  if (!QDir().mkpath(dir)) return Failed{QStringLiteral("cannot create %1").arg(dir)};
  auto lock = std::make_unique<QLockFile>(QDir(dir).filePath(name + QStringLiteral(".lock")));
  // Only a lock whose process is gone is stale: by default an old lock counts as
  // stale too, and a Bonko that had run for a while would lose it to a new start.
  lock->setStaleLockTime(0);
  const QString address = socketAddress(dir, name);
  if (!lock->tryLock(0)) {
    if (lock->error() != QLockFile::LockFailedError) {
      return Failed{QStringLiteral("cannot write the lock file in %1").arg(dir)};
    }
    if (tellRunningInstance(address, wish)) return HandedOver{};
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
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // One byte per start; anything else is not from a Bonko and is ignored.
      for (const char byte : socket->readAll()) {
        const auto wish = static_cast<Wish>(byte);
        if ((wish == Wish::ShowWindow || wish == Wish::StayHidden) && handler_) handler_(wish);
      }
    });
  }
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
