#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/audio_output.h"
#include "audio/playback_engine.h"
#include "audio/sound_source.h"
#include "core/channel.h"
#include "core/playback_command.h"

namespace bonko {

// The audio playback thread's life, one step at a time. The output is opened
// when the thread starts; when it cannot be (a sound server that is not up yet
// at log-in, no output device), "Failed to get output stream: {}" is said once
// and the queue is kept all the same: a `Stop` simply succeeds, and a `Play`
// tries the output again at once and then on a back-off for as long as the sound
// is still wanted, and plays as soon as the output is there. Once it has been
// opened, the output reconnects by itself (a restarted sound server), and a sound
// that finds it gone gets the same line and plays nothing.
class PlaybackThread {
 public:
  struct Timing {
    std::chrono::milliseconds firstRetry{500};
    std::chrono::milliseconds longestRetry{4000};
    // A sound that waited this long for an output is dropped: the moment it was
    // asked for (a nag, a preview) has passed.
    std::chrono::milliseconds longestWait{10000};
  };
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using PrintLine = std::function<void(const std::string& line)>;

  PlaybackThread(OutputOpener openOutput, SoundOpener openSound, PrintLine printError,
                 Timing timing, Clock now);
  PlaybackThread(OutputOpener openOutput, SoundOpener openSound, PrintLine printError);

  // Waits for the next command (or, without an output, for the next attempt to
  // open one) and carries it out.
  void step(Receiver<PlaybackCommand>& queue);

  bool hasOutput() const { return engine_ != nullptr; }

 private:
  void handleWithoutOutput(const PlaybackCommand& command);
  void tryToOpen();

  OutputOpener openOutput_;
  SoundOpener openSound_;
  PrintLine printError_;
  Timing timing_;
  Clock now_;

  // Declared first so that it goes last: the engine holds on to it.
  std::unique_ptr<AudioOutput> output_;
  std::unique_ptr<PlaybackEngine> engine_;

  // Without an output: the sound still wanted, since when, and the next attempt.
  std::optional<PlayCommand> waiting_;
  std::chrono::steady_clock::time_point waitingSince_;
  std::chrono::steady_clock::time_point nextAttempt_;
  std::chrono::milliseconds retryIn_{0};
  // The user's volume and device as last told, for an output opened later.
  OutputSettings settings_;
  // The missing output is said once until it has been there again.
  bool saidMissing_ = false;
};

// The audio playback thread's body: `AudioState` keeps a sending end open, so
// the queue is served for the rest of the process.
[[noreturn]] void runPlayback(Receiver<PlaybackCommand> queue, const OutputOpener& openOutput,
                              const SoundOpener& openSound,
                              const std::function<void(const std::string& line)>& printError);

}  // namespace bonko
