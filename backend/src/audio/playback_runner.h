#pragma once

#include <functional>
#include <memory>
#include <string>

#include "audio/audio_output.h"
#include "audio/sound_source.h"
#include "core/channel.h"
#include "core/playback_command.h"

namespace bonko {

// An opened output, or the output library's description of why there is none.
struct OpenedOutput {
  std::unique_ptr<AudioOutput> output;
  std::string error;
};
using OutputOpener = std::function<OpenedOutput()>;

// The audio playback thread's life. The output is opened once; when it cannot
// be, "Failed to get output stream: {}" goes to `printError` and this returns,
// dropping the queue's receiving end, so that every later request is told
// "sending on a closed channel" instead of being queued for nobody. Once it has
// been opened, a sound that finds it gone (the sound server restarting) gets the
// same line and plays nothing, and the thread carries on for the next sound.
void runPlayback(Receiver<PlaybackCommand> queue, const OutputOpener& openOutput,
                 const SoundOpener& openSound,
                 const std::function<void(const std::string& line)>& printError);

}  // namespace bonko
