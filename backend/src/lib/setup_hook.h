#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/app_handle.h"
#include "core/channel.h"
#include "core/playback_command.h"

namespace bonko {

// Starts one detached background thread; throws std::system_error when the
// system cannot create it.
using ThreadSpawner = std::function<void(std::function<void()> body)>;

struct SetupSteps {
  ThreadSpawner spawn;
  std::function<void(Receiver<PlaybackCommand>)> playbackThread;
  std::function<void(AppHandle)> microphoneThread;
  std::function<void(AppHandle)> usbSentinelThread;
  // Builds the tray icon and its menu; an error message ends start-up.
  std::function<std::optional<std::string>()> buildTray;
  // Ends the process with the message; does not return.
  std::function<void(const std::string& message)> fatal;
  // One line on standard error, for a thread that stopped on an exception.
  std::function<void(const std::string& line)> report;
};

// Runs once when the event loop is ready: the playback, microphone and USB
// sentinel threads, in that order, then the tray icon. A thread that cannot be
// started, or a tray that cannot be built, is fatal and nothing after it runs.
void runSetupHook(Receiver<PlaybackCommand> playbackQueue, const AppHandle& app,
                  const SetupSteps& steps);

// The real spawner: std::thread, detached at once (the threads end with the
// process).
void spawnDetachedThread(std::function<void()> body);

}  // namespace bonko
