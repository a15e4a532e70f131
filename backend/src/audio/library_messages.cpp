#include "audio/library_messages.h"

extern "C" {
#include <libavutil/log.h>
}

#if defined(__linux__)
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <array>
#endif

namespace bonko {
namespace {

#if defined(__linux__)
void ignoreAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                       const char* /*format*/, ...) {}

void ignoreJackMessage(const char* /*message*/) {}

// PortAudio's JACK host looks for a JACK server on every initialisation, and the
// JACK client library reports each failed attempt. It is reached through the
// loaded library rather than linked against, since nothing else here uses JACK.
void silenceJack() {
  using SetReporter = void (*)(void (*)(const char*));
  for (const char* name : std::array{"jack_set_error_function", "jack_set_info_function"}) {
    if (void* symbol = dlsym(RTLD_DEFAULT, name)) {
      reinterpret_cast<SetReporter>(symbol)(ignoreJackMessage);
    }
  }
}
#endif

}  // namespace

void silenceAudioLibraryMessages() {
  av_log_set_level(AV_LOG_QUIET);
#if defined(__linux__)
  snd_lib_error_set_handler(ignoreAlsaMessage);
  silenceJack();
#endif
}

}  // namespace bonko
