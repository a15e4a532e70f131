#include "audio/playback_runner.h"

#include "audio/playback_engine.h"

namespace bonko {

void runPlayback(Receiver<PlaybackCommand> queue, const OutputOpener& openOutput,
                 const SoundOpener& openSound,
                 const std::function<void(const std::string& line)>& printError) {
  OpenedOutput opened = openOutput();
  if (!opened.output) {
    printError("Failed to get output stream: " + opened.error);
    return;
  }
  PlaybackEngine engine(*opened.output, openSound);
  drainQueue(queue, engine);
}

}  // namespace bonko
