#pragma once

#include <optional>
#include <string>

#include "core/audio_state.h"
#include "core/sound_lookup.h"

namespace bonko {

// Finds the sound (no name: the default one) and queues it. The queue's lock is
// taken only after the search, so file-system checks never hold it.
std::optional<std::string> requestPlay(AudioState& audio, const std::optional<std::string>& name,
                                       const SoundSearchDirs& dirs, const EntryExists& exists);

std::optional<std::string> requestStop(AudioState& audio);

}  // namespace bonko
