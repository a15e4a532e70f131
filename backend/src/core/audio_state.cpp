#include "core/audio_state.h"

namespace bonko {

std::optional<std::string> AudioState::send(PlaybackCommand command) {
  auto sender = sender_.lock();
  if (sender.poisoned()) return kPoisonedLockError;
  if (!sender->send(std::move(command))) return kClosedChannelError;
  return std::nullopt;
}

}  // namespace bonko
