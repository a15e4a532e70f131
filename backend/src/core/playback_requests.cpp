#include "core/playback_requests.h"

namespace bonko {

std::optional<std::string> requestPlay(AudioState& audio, const std::optional<std::string>& name,
                                       const SoundSearchDirs& dirs, const EntryExists& exists) {
  const std::string wanted = name.value_or(std::string(kDefaultSound));
  auto found = findSound(wanted, dirs, exists);
  if (!found) return soundNotFoundError(wanted);
  return audio.send(PlayCommand{std::move(*found)});
}

std::optional<std::string> requestStop(AudioState& audio) { return audio.send(StopCommand{}); }

}  // namespace bonko
