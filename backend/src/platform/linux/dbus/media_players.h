#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace bonko {

// The media players on the session bus (each an `org.mpris.MediaPlayer2.*`
// name) and which of them say they play: read when a player appears, then
// followed through its PropertiesChanged signal and the names changing hands.
// Each player's process is asked of the bus. Main thread only; never waits.
class MediaPlayers final : public QObject {
  Q_OBJECT

 public:
  explicit MediaPlayers(QDBusConnection bus);

  // The process ids of the players that say "Playing", sorted, each once.
  std::vector<std::int64_t> playingProcesses() const;

 private slots:
  void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
  void propertiesChanged(const QString& interface, const QVariantMap& changed,
                         const QStringList& invalidated, const QDBusMessage& message);

 private:
  struct Player {
    QString owner;  // the unique name that sends its signals; empty until known
    std::optional<std::int64_t> processId;
    bool playing = false;
    std::unique_ptr<QDBusPendingCallWatcher> status;
    std::unique_ptr<QDBusPendingCallWatcher> process;
  };

  void listed(const QDBusMessage& reply);
  void appeared(const QString& name, const QString& owner);
  void readStatus(const QString& name);
  void readProcess(const QString& name);

  QDBusConnection bus_;
  std::unique_ptr<QDBusPendingCallWatcher> listing_;
  std::map<QString, Player> players_;
};

}  // namespace bonko
