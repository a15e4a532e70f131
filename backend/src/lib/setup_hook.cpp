#include "lib/setup_hook.h"

#include <memory>
#include <system_error>
#include <thread>

namespace bonko {

void spawnDetachedThread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

void runSetupHook(Receiver<PlaybackCommand> playbackQueue, const AppHandle& app,
                  const SetupSteps& steps) {
  // std::function must be copyable, the queue's receiving end is not: park it in
  // a shared holder that the playback thread empties.
  auto queue = std::make_shared<Receiver<PlaybackCommand>>(std::move(playbackQueue));
  const std::function<void()> bodies[] = {
      [queue, run = steps.playbackThread] { run(std::move(*queue)); },
      [app, run = steps.microphoneThread] { run(app); },
      [app, run = steps.deviceListenerThread] { run(app); },
  };
  for (const auto& body : bodies) {
    try {
      steps.spawn(body);
    } catch (const std::system_error&) {
      steps.fatal("failed to spawn thread");
      return;
    }
  }
  if (auto error = steps.buildTray()) steps.fatal("error while setting up the tray: " + *error);
}

}  // namespace bonko
