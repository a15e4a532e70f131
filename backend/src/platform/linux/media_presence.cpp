/*
 * Joins two answers into one media signal: which processes say on the session bus that they play,
 * and whether the sound server hears them. Both watchers are made inside current() when first
 * needed and dropped there once media is not wanted.
 */
#include "platform/linux/media_presence.h"

#include <QDBusConnection>
#include <QString>

#include "platform/linux/dbus/media_players.h"
#include "platform/linux/dbus/session_bus.h"
#include "platform/linux/pulse/playing_sound.h"

namespace bonko {
namespace {

class MediaPresence final : public PresenceSource {
 public:
  PresenceSignals current(const PresenceSwitches& wanted) override {
    PresenceSignals presence;
    if (!wanted.quietWhileMediaPlays) {
      players_.reset();
      sound_.reset();
      return presence;
    }
    const QDBusConnection bus = sessionBusNow();
    // While the bus is down an existing watcher is kept; only a connected bus under another name
    // replaces it.
    if (bus.isConnected() && (!players_ || bus.name() != busName_)) {
      // A bus that came back has forgotten who played; its players are read anew.
      busName_ = bus.name();
      players_ = std::make_unique<MediaPlayers>(bus);
    }
    if (!sound_) sound_ = makePulsePlayingSound();
    // With no player watcher the list is empty, which audible() answers with false.
    presence.mediaPlaying =
        sound_->audible(players_ ? players_->playingProcesses() : std::vector<std::int64_t>{});
    return presence;
  }

 private:
  QString busName_;
  std::unique_ptr<MediaPlayers> players_;
  std::unique_ptr<PlayingSound> sound_;
};

}  // namespace

std::unique_ptr<PresenceSource> makeMediaPresenceSource() {
  return std::make_unique<MediaPresence>();
}

}  // namespace bonko
