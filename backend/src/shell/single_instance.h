#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "core/remote_command.h"
#include "platform/instance_channel.h"

class QLocalSocket;

namespace bonko {

// One Bonko per user. Two would nag at once, and the second's page would never
// reach the one on-disk profile, so whatever the user changed there would be
// lost. The first start holds a lock file and listens on a local socket beside
// it; a later start finds the lock taken, tells the running one what it came
// for (show the window, stay hidden, or a command from the command line), and
// exits. Each connection carries one request line and one reply line, and
// either end talks only to a peer the platform's channel vouches for: this user's
// processes, and from a later start's side only the process holding the lock.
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
  // A live process holds the lock and cannot be told: a second Bonko would run
  // beside it, so this start does not run.
  struct HeldElsewhere {
    QString reason;
  };
  // Neither: the reason, for one line on standard error. No other instance holds
  // the lock, so the caller runs on without the guard rather than leave the user
  // with no Bonko at all.
  struct Failed {
    QString reason;
  };
  using Outcome = std::variant<Claimed, HandedOver, HeldElsewhere, Failed>;

  // `startCommand` (show, or stay hidden) is what a running instance is told.
  // Needs the application object, not its event loop.
  static Outcome claim(const ChannelPlace& place, const RemoteCommand& startCommand);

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
  static SendOutcome send(const ChannelPlace& place, const RemoteCommand& command);

  // After a quit: whether the instance let go of its lock (it has ended) in time.
  static bool waitUntilGone(const ChannelPlace& place, int timeoutMs);

  ~SingleInstance() override;

  void onCommand(std::function<void(const RemoteCommand&, Reply)> handler) {
    handler_ = std::move(handler);
  }

 private:
  explicit SingleInstance(std::unique_ptr<QLockFile> lock);
  void serveConnection(ChannelHandle connection);
  void readRequest(QLocalSocket* socket);

  std::unique_ptr<QLockFile> lock_;
  std::function<void(const RemoteCommand&, Reply)> handler_;
  // Last: its thread hands connections to this object until it is gone.
  std::unique_ptr<ChannelListener> listener_;
};

}  // namespace bonko
