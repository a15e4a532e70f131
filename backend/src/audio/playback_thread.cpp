#include "audio/playback_thread.h"

#include <cstdio>

#include "audio/ffmpeg_sound.h"
#include "audio/playback_runner.h"
#include "audio/portaudio_output.h"

namespace bonko {

void runPlaybackThread(Receiver<PlaybackCommand> commands) {
  runPlayback(std::move(commands), PortAudioOutput::openDefault, openFfmpegSound,
              [](const std::string& line) {
                std::fprintf(stderr, "%s\n", line.c_str());
                std::fflush(stderr);
              });
}

}  // namespace bonko
