#include "lib/setup_hook.h"

#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace bonko {

void spawnDetachedThread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

namespace {

// An exception at a thread's top would end the whole process. The thread's own
// feature stops instead, with one line saying so, and the rest of the program goes on.
std::function<void()> guarded(const char* thread, std::function<void()> body,
                              const std::function<void(const std::string&)>& report) {
  return [thread, body = std::move(body), report] {
    try {
      body();
    } catch (const std::exception& error) {
      report(std::string(thread) + " thread stopped: " + error.what());
    } catch (...) {
      report(std::string(thread) + " thread stopped");
    }
  };
}

}  // namespace

void runSetupHook(Receiver<PlaybackCommand> playbackQueue, const AppHandle& app,
                  const SetupSteps& steps) {
  // std::function must be copyable, the queue's receiving end is not: park it in
  // a shared holder that the playback thread empties.
  auto queue = std::make_shared<Receiver<PlaybackCommand>>(std::move(playbackQueue));
  const std::function<void()> bodies[] = {
      guarded(
          "audio playback", [queue, run = steps.playbackThread] { run(std::move(*queue)); },
          steps.report),
      guarded(
          "microphone", [app, run = steps.microphoneThread] { run(app); }, steps.report),
      guarded(
          // Its line on standard error keeps the name it always had.
          "device listener", [app, run = steps.usbSentinelThread] { run(app); }, steps.report),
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
