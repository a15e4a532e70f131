/*
 * Keeps a table of the media players on the bus, keyed by bus name, and works out from it which
 * processes are playing. Names enter through the `ListNames` answer or through `NameOwnerChanged`;
 * both lead to `appeared`, which starts two independent questions, one for the playback status and
 * one for the process id. Their answers and later `PropertiesChanged` signals fill in the entry,
 * in whatever order they arrive. `playingProcesses` only reads the table, so until both answers
 * are in a player is simply left out.
 */
#include "platform/linux/dbus/media_players.h"

#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <algorithm>

#include "platform/linux/dbus/presence_flags.h"
#include "platform/linux/dbus/presence_rules.h"

namespace bonko {
namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kPlayerPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStatus = QStringLiteral("PlaybackStatus");

bool isPlayer(const QString& name) { return isMediaPlayerName(name.toStdString()); }

}  // namespace

MediaPlayers::MediaPlayers(QDBusConnection bus) : bus_(std::move(bus)) {
  // Every name's changes, the players' picked out here: Qt 6.4's service
  // watcher, given a wildcard name, passed on none of its changes.
  bus_.connect(kBusService, kBusPath, kBusService, QStringLiteral("NameOwnerChanged"), this,
               SLOT(nameOwnerChanged(QString, QString, QString)));
  // From any sender: a player's signals come from its unique name, which the
  // bus has told (or tells shortly) for each player's name.
  bus_.connect(QString(), kPlayerPath, kProperties, QStringLiteral("PropertiesChanged"), this,
               SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
  // Asked only after both subscriptions: a player that starts while the list is on its way is
  // announced by signal, so none falls between the two.
  listing_ = startCall(bus_, QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                            QStringLiteral("ListNames")));
  connect(listing_.get(), &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* done) { listed(done->reply()); });
}

std::vector<std::int64_t> MediaPlayers::playingProcesses() const {
  std::vector<std::int64_t> processes;
  for (const auto& [name, player] : players_) {
    if (player.playing && player.processId) processes.push_back(*player.processId);
  }
  // `unique` drops only neighbouring duplicates, hence the sort: one process with two player names
  // gives 42, 7, 42, then 7, 42, 42, and finally 7, 42.
  std::ranges::sort(processes);
  const auto [first, last] = std::ranges::unique(processes);
  processes.erase(first, last);
  return processes;
}

void MediaPlayers::listed(const QDBusMessage& reply) {
  releaseLater(listing_);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("as")) {
    return;
  }
  const QStringList names = reply.arguments().constFirst().toStringList();
  // The list holds names without owners, so the owner starts empty and is taken from the first
  // status reply.
  for (const QString& name : names) {
    // A player announced meanwhile is known already, with its owner.
    if (isPlayer(name) && !players_.contains(name)) appeared(name, QString());
  }
}

void MediaPlayers::nameOwnerChanged(const QString& name, const QString& /*oldOwner*/,
                                    const QString& newOwner) {
  if (!isPlayer(name)) return;
  // Erased even when the name only changes hands: playing state and process id belong to the old
  // owner, and its outstanding watchers go with the entry.
  players_.erase(name);
  if (!newOwner.isEmpty()) appeared(name, newOwner);
}

void MediaPlayers::appeared(const QString& name, const QString& owner) {
  Player& player = players_[name];
  player.owner = owner;
  readStatus(name);
  readProcess(name);
}

// Also used to ask again for a known player; the new watcher replaces the old one, so only the
// latest question counts.
void MediaPlayers::readStatus(const QString& name) {
  auto question =
      QDBusMessage::createMethodCall(name, kPlayerPath, kProperties, QStringLiteral("Get"))
      << kPlayerInterface << kStatus;
  Player& player = players_[name];
  player.status = startCall(bus_, std::move(question));
  connect(player.status.get(), &QDBusPendingCallWatcher::finished, this,
          [this, name](QDBusPendingCallWatcher* done) {
            const auto found = players_.find(name);
            // The entry may have been removed or made anew since the question went out; only the
            // watcher it still holds may write to it.
            if (found == players_.end() || found->second.status.get() != done) return;
            Player& asked = found->second;
            const QDBusMessage reply = done->reply();
            releaseLater(asked.status);
            if (reply.type() != QDBusMessage::ReplyMessage) return;
            // The reply comes from the player's unique name: its signals' sender.
            if (asked.owner.isEmpty()) asked.owner = reply.service();
            // Checked after the owner is stored, so a player with an ill-fitting answer can still
            // be followed through its signals.
            if (reply.signature() != QLatin1String("v")) return;
            const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
            asked.playing = meansPlaying(value.toString().toStdString());
          });
}

// The bus daemon answers this, not the player. On failure `processId` stays empty and the player
// is never reported, even while playing.
void MediaPlayers::readProcess(const QString& name) {
  auto question = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                 QStringLiteral("GetConnectionUnixProcessID"))
                  << name;
  Player& player = players_[name];
  player.process = startCall(bus_, std::move(question));
  connect(
      player.process.get(), &QDBusPendingCallWatcher::finished, this,
      [this, name](QDBusPendingCallWatcher* done) {
        const auto found = players_.find(name);
        if (found == players_.end() || found->second.process.get() != done) return;
        const QDBusMessage reply = done->reply();
        releaseLater(found->second.process);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("u")) {
          return;
        }
        found->second.processId = reply.arguments().constFirst().toUInt();
      });
}

void MediaPlayers::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                     const QStringList& invalidated, const QDBusMessage& message) {
  if (interface != kPlayerInterface) return;
  const QString sender = message.service();
  // No early exit: one connection can own several player names, and its signal then applies to
  // each.
  for (auto& [name, player] : players_) {
    if (player.owner.isEmpty() || player.owner != sender) continue;
    if (const auto status = changed.constFind(kStatus); status != changed.constEnd()) {
      // A read on its way is answered after this signal was sent, so its
      // answer, when it comes, is at least as recent.
      player.playing = meansPlaying(status->toString().toStdString());
    } else if (invalidated.contains(kStatus)) {
      // The entry exists already, so the lookup inside inserts nothing and the map keeps its shape
      // during this loop.
      readStatus(name);
    }
  }
}

}  // namespace bonko
