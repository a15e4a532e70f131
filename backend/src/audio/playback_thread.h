#pragma once

#include "core/channel.h"
#include "core/playback_command.h"

namespace bonko {

// The audio playback thread's body: owns the output and drains the playback queue
// until the process ends.
void runPlaybackThread(Receiver<PlaybackCommand> commands);

}  // namespace bonko
