#include "audio/playback_thread.h"

#include <cstdio>

#include "audio/ffmpeg_sound.h"
#include "audio/playback_runner.h"
#if defined(_WIN32)
#include "audio/portaudio_output.h"
#else
#include "audio/pulse_output.h"
#endif

namespace bonko {
namespace {

// On Linux the sound server's own client API: through ALSA's pulse plugin a
// stream that ran dry on a busy machine could stop for good in the middle of a
// sound, and a stream opened once never followed a restarted server or a new
// default output.
OpenedOutput openOutput() {
#if defined(_WIN32)
  return PortAudioOutput::openDefault();
#else
  return PulseOutput::connect();
#endif
}

}  // namespace

void runPlaybackThread(Receiver<PlaybackCommand> commands) {
  runPlayback(std::move(commands), openOutput, openFfmpegSound, [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  });
}

}  // namespace bonko
