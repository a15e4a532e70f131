#include "audio/playback_thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/fake_audio_output.h"
#include "core/audio_state.h"

namespace bonko {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// A sound server that is down until the test brings it up. The thread's waits
// are real but a millisecond long; its sense of how long a sound has waited
// comes from the test's clock.
class PlaybackThreadTest : public ::testing::Test {
 protected:
  PlaybackThreadTest() {
    sounds.add("a.mp3", 1, 30);
    sounds.add("b.mp3", 2, 30);
  }

  PlaybackThread startThread() {
    return PlaybackThread(
        [this]() -> OpenedOutput {
          ++attempts;
          if (!serverUp) return {nullptr, "Connection refused"};
          auto output = std::make_unique<FakeAudioOutput>(50);
          opened = output.get();
          return {std::move(output), {}};
        },
        sounds.opener(), [this](const std::string& line) { lines.push_back(line); },
        PlaybackThread::Timing{.firstRetry = 1ms, .longestRetry = 4ms, .longestWait = 10s},
        [this] { return now; });
  }

  FakeSounds sounds;
  bool serverUp = false;
  int attempts = 0;
  FakeAudioOutput* opened = nullptr;
  Lines lines;
  std::chrono::steady_clock::time_point now{};
  std::pair<Sender<PlaybackCommand>, Receiver<PlaybackCommand>> channel =
      makeChannel<PlaybackCommand>();
  AudioState audio{channel.first};
};

TEST_F(PlaybackThreadTest, ALateSoundServerIsSaidOnceAndTheWaitingSoundPlaysWhenItComes) {
  PlaybackThread thread = startThread();
  EXPECT_EQ(lines, Lines{"Failed to get output stream: Connection refused"});

  // Leaving a view silences first: that must never depend on a server.
  EXPECT_EQ(audio.send(StopCommand{}), std::nullopt);
  thread.step(channel.second);
  EXPECT_EQ(attempts, 1) << "a stop tries nothing";

  EXPECT_EQ(audio.send(PlayCommand{"a.mp3"}), std::nullopt);
  thread.step(channel.second);  // tried at once
  thread.step(channel.second);  // and again after the back-off
  EXPECT_EQ(attempts, 3);
  EXPECT_FALSE(thread.hasOutput());

  serverUp = true;
  thread.step(channel.second);
  ASSERT_TRUE(thread.hasOutput());
  EXPECT_EQ(opened->written().front(), FakeSounds::sample(1, 0));
  EXPECT_EQ(lines.size(), 1U) << "the missing output is said once, not at every attempt";

  // From now on the output is the engine's, as for a server there from the start.
  EXPECT_EQ(audio.send(PlayCommand{"b.mp3"}), std::nullopt);
  thread.step(channel.second);
  EXPECT_EQ(opened->written().back(), FakeSounds::sample(2, 29));
}

TEST_F(PlaybackThreadTest, TheVolumeToldBeforeThereIsAnOutputIsItsFirstAndKeepsTheWaitingSound) {
  PlaybackThread thread = startThread();
  EXPECT_EQ(audio.send(PlayCommand{"a.mp3"}), std::nullopt);
  thread.step(channel.second);
  EXPECT_EQ(audio.send(OutputCommand{{0, "usb"}}), std::nullopt);
  thread.step(channel.second);
  const int attemptsBefore = attempts;

  serverUp = true;
  thread.step(channel.second);
  ASSERT_TRUE(thread.hasOutput());
  EXPECT_EQ(attempts, attemptsBefore + 1);
  EXPECT_EQ(opened->settings, (OutputSettings{0, "usb"}));
  // Told before the sound began, so the sound is never heard at the old volume.
  ASSERT_GE(opened->script().size(), 2U);
  EXPECT_EQ(opened->script().front(), "choose");
  EXPECT_EQ(opened->written().front(), FakeSounds::sample(1, 0)) << "the waiting sound was lost";
}

TEST_F(PlaybackThreadTest, ASoundNoLongerWantedIsNeverPlayedLate) {
  PlaybackThread thread = startThread();
  // Stopped before the server came: the user came back.
  audio.send(PlayCommand{"a.mp3"});
  thread.step(channel.second);
  audio.send(StopCommand{});
  thread.step(channel.second);
  // Waited too long: its moment has passed.
  audio.send(PlayCommand{"a.mp3"});
  thread.step(channel.second);
  now += 10s;
  thread.step(channel.second);
  const int attemptsSoFar = attempts;

  serverUp = true;
  audio.send(StopCommand{});
  thread.step(channel.second);
  EXPECT_EQ(attempts, attemptsSoFar) << "nothing is tried while nothing is wanted";
  audio.send(PlayCommand{"b.mp3"});
  thread.step(channel.second);
  ASSERT_TRUE(thread.hasOutput());
  EXPECT_EQ(opened->written().front(), FakeSounds::sample(2, 0));
  EXPECT_EQ(lines.size(), 1U);
}

TEST_F(PlaybackThreadTest, AnOutputThatComesAndGoesIsSaidEachTimeItIsMissed) {
  serverUp = true;
  PlaybackThread thread = startThread();
  EXPECT_TRUE(lines.empty());
  opened->missing = "Connection refused";
  audio.send(PlayCommand{"a.mp3"});
  thread.step(channel.second);
  EXPECT_EQ(lines, Lines{"Failed to get output stream: Connection refused"});
  opened->missing.clear();
  audio.send(PlayCommand{"b.mp3"});
  thread.step(channel.second);
  EXPECT_EQ(opened->written().front(), FakeSounds::sample(2, 0));
}

}  // namespace
}  // namespace bonko
