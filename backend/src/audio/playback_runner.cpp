/*
 * Opens the output once, then has one engine serve the queue on the calling thread for good.
 */
#include "audio/playback_runner.h"

#include "audio/playback_engine.h"

namespace bonko {

void runPlayback(Receiver<PlaybackCommand> queue, const OutputOpener& openOutput,
                 const SoundOpener& openSound,
                 const std::function<void(const std::string& line)>& printError) {
  const auto outputMissing = [&printError](const std::string& error) {
    printError("Failed to get output stream: " + error);
  };
  OpenedOutput opened = openOutput();
  if (!opened.output) {
    outputMissing(opened.error);
    return;
  }
  // The engine keeps a reference to the output, so `opened` is declared first and destroyed after
  // it.
  PlaybackEngine engine(*opened.output, openSound, outputMissing);
  drainQueue(queue, engine, printError);
}

}  // namespace bonko
