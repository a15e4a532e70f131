#include "core/detector_playback.h"

#include "core/playback_requests.h"
#include "core/random_pick.h"

namespace bonko {

void playForDetector(const AppHandle& app, AlertCause cause) {
  if (app.features().detectorsHeld()) return;
  // The list lock is released before the play request takes the queue's lock.
  std::optional<std::string> file = app.features().pickSoundFile(
      [](std::size_t count) { return uniformIndex(count, threadRandomGenerator()); });
  app.plays().play(file, [app, cause](const std::optional<std::string>& error) {
    if (!error) app.detectorSounded(cause);
  });
}

}  // namespace bonko
