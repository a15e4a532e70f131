#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "core/remote_command.h"

class QLocalServer;
class QLocalSocket;

namespace bonko {

// One Bonko per user. Two would nag at once, and the second's page would never
// reach the one on-disk profile, so whatever the user changed there would be
// lost. The first start holds a lock file and listens on a local socket beside
// it; a later start finds the lock taken, tells the running one what it came
// for (show the window, stay hidden, or a command from the command line), and
// exits. Each connection carries one request line and one reply line.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  // Sends the one reply line (without its line end) and closes the connection;
  // later calls do nothing. May be kept and called later, once the answer is known.
  using Reply = std::function<void(const std::string& line)>;

  // The lock is ours: this process is the instance, and `onCommand` hears later starts.
  struct Claimed {
    std::unique_ptr<SingleInstance> instance;
  };
  // Another instance runs and has been told.
  struct HandedOver {};
  // Neither: the reason, for one line on standard error. The caller runs on
  // without the guard rather than leave the user with no Bonko at all.
  struct Failed {
    QString reason;
  };
  using Outcome = std::variant<Claimed, HandedOver, Failed>;

  // `dir` holds the lock file and (on Unix) the socket; `name` names both.
  // `startCommand` (show, or stay hidden) is what a running instance is told.
  // Needs the application object, not its event loop.
  static Outcome claim(const QString& dir, const QString& name, const RemoteCommand& startCommand);

  // For a start that only drives the running instance: never takes the lock for
  // longer than a look, and works without an application object's event loop.
  struct Answered {
    std::string line;
  };
  struct NotRunning {};
  struct NoAnswer {
    QString reason;
  };
  using SendOutcome = std::variant<Answered, NotRunning, NoAnswer>;
  static SendOutcome send(const QString& dir, const QString& name, const RemoteCommand& command);

  // After a quit: whether the instance let go of its lock (it has ended) in time.
  static bool waitUntilGone(const QString& dir, const QString& name, int timeoutMs);

  ~SingleInstance() override;

  void onCommand(std::function<void(const RemoteCommand&, Reply)> handler) {
    handler_ = std::move(handler);
  }

 private:
  SingleInstance(std::unique_ptr<QLockFile> lock, std::unique_ptr<QLocalServer> server);
  void serveConnection();
  void readRequest(QLocalSocket* socket);

  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void(const RemoteCommand&, Reply)> handler_;
};

// The folder and name the program's one instance is kept under: the user's
// runtime folder on Unix (private to the user, emptied at log-out), the user's
// temporary folder on Windows, where local sockets are named pipes shared by the
// whole machine, so the name carries the user's.
QString instanceDir();
QString instanceName(const QString& applicationId);

}  // namespace bonko
