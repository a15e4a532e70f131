#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QLocalServer;

namespace bonko {

// One Bonko per user. Two would nag at once, and the second's page would never
// reach the one on-disk profile, so whatever the user changed there would be
// lost. The first start holds a lock file and listens on a local socket beside
// it; a later start finds the lock taken, tells the running one whether to
// bring its window forward, and exits.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  enum class Wish : char {
    ShowWindow = 's',  // a start from the menu or a terminal
    StayHidden = 'h',  // a start in the tray (log-in): nothing to show
  };

  // The lock is ours: this process is the instance, and `onWish` hears later starts.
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
  // Needs the application object, not its event loop.
  static Outcome claim(const QString& dir, const QString& name, Wish wish);

  ~SingleInstance() override;

  void onWish(std::function<void(Wish)> handler) { handler_ = std::move(handler); }

 private:
  SingleInstance(std::unique_ptr<QLockFile> lock, std::unique_ptr<QLocalServer> server);
  void serveConnection();

  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void(Wish)> handler_;
};

// The folder and name the program's one instance is kept under: the user's
// runtime folder on Unix (private to the user, emptied at log-out), the user's
// temporary folder on Windows, where local sockets are named pipes shared by the
// whole machine, so the name carries the user's.
QString instanceDir();
QString instanceName(const QString& applicationId);

}  // namespace bonko
