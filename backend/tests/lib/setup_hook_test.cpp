#include "lib/setup_hook.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>
#include <vector>

namespace bonko {
namespace {

struct SetupRecorder {
  std::vector<std::string> started;
  std::vector<std::string> fatalMessages;
  std::vector<std::string> reported;
  int failAtSpawn = -1;  // index of the spawn that fails, -1 for none
  int spawns = 0;
  std::optional<std::string> trayError;

  SetupSteps steps() {
    return SetupSteps{
        [this](std::function<void()> body) {
          if (spawns++ == failAtSpawn) {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
          }
          body();  // run inline: the order is what matters here
        },
        [this](Receiver<PlaybackCommand>) { started.push_back("playback"); },
        [this](AppHandle) { started.push_back("microphone"); },
        [this](AppHandle) { started.push_back("devices"); },
        [this]() -> std::optional<std::string> {
          started.push_back("tray");
          return trayError;
        },
        [this](const std::string& message) { fatalMessages.push_back(message); },
        [this](const std::string& line) { reported.push_back(line); },
    };
  }
};

AppHandle makeApp(Sender<PlaybackCommand> sender) {
  return AppHandle(std::make_shared<ManagedStates>(std::move(sender)));
}

TEST(SetupHook, StartsThePlaybackMicrophoneAndDeviceThreadsInOrder) {
  auto [sender, receiver] = makeChannel<PlaybackCommand>();
  SetupRecorder recorder;
  runSetupHook(std::move(receiver), makeApp(sender), recorder.steps());
  EXPECT_EQ(recorder.started,
            (std::vector<std::string>{"playback", "microphone", "devices", "tray"}));
  EXPECT_TRUE(recorder.fatalMessages.empty());
}

TEST(SetupHook, AnExceptionAtAThreadsTopEndsThatThreadAloneWithOneLine) {
  auto [sender, receiver] = makeChannel<PlaybackCommand>();
  SetupRecorder recorder;
  SetupSteps steps = recorder.steps();
  steps.microphoneThread = [](AppHandle) { throw std::runtime_error("device vanished"); };
  steps.usbSentinelThread = [](AppHandle) { throw 42; };
  runSetupHook(std::move(receiver), makeApp(sender), steps);
  EXPECT_EQ(recorder.started, (std::vector<std::string>{"playback", "tray"}));
  EXPECT_EQ(recorder.reported,
            (std::vector<std::string>{"microphone thread stopped: device vanished",
                                      "device listener thread stopped"}));
  EXPECT_TRUE(recorder.fatalMessages.empty());
}

TEST(SetupHook, ATrayThatCannotBeBuiltIsFatal) {
  auto [sender, receiver] = makeChannel<PlaybackCommand>();
  SetupRecorder recorder;
  recorder.trayError = "no icon";
  runSetupHook(std::move(receiver), makeApp(sender), recorder.steps());
  EXPECT_EQ(recorder.fatalMessages,
            (std::vector<std::string>{"error while setting up the tray: no icon"}));
}

TEST(SetupHook, AThreadThatCannotStartIsFatalAndStopsTheRest) {
  auto [sender, receiver] = makeChannel<PlaybackCommand>();
  SetupRecorder recorder;
  recorder.failAtSpawn = 1;
  runSetupHook(std::move(receiver), makeApp(sender), recorder.steps());
  EXPECT_EQ(recorder.started, (std::vector<std::string>{"playback"}));
  EXPECT_EQ(recorder.fatalMessages, (std::vector<std::string>{"failed to spawn thread"}));
}

}  // namespace
}  // namespace bonko
