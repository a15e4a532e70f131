#include "audio/playback_thread.h"

namespace bonko {

void runPlaybackThread(Receiver<PlaybackCommand> commands) {
  // No output yet: commands are taken and dropped so that senders see an open
  // queue, as they will once sound is played here.
  for (;;) {
    (void)commands.receive();
  }
}

}  // namespace bonko
