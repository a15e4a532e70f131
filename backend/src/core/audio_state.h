#pragma once

#include <optional>
#include <string>

#include "core/channel.h"
#include "core/playback_command.h"
#include "core/poison_mutex.h"

namespace bonko {

// Holds the sending end of the playback queue; the audio playback thread owns the
// receiving end.
class AudioState {
 public:
  explicit AudioState(Sender<PlaybackCommand> sender) : sender_(std::move(sender)) {}

  // nullopt when queued; otherwise the error the page is given.
  std::optional<std::string> send(PlaybackCommand command);

 private:
  PoisonMutex<Sender<PlaybackCommand>> sender_;
};

}  // namespace bonko
