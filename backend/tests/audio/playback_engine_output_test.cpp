#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "audio/fake_audio_output.h"
#include "audio/playback_engine.h"

namespace bonko {
namespace {

using Lines = std::vector<std::string>;
using Script = std::vector<std::string>;

// An output that comes and goes under the engine: a sound server that is down
// when a sound starts, or that goes away while one plays.
class PlaybackEngineOutputTest : public ::testing::Test {
 protected:
  PlaybackEngineOutputTest() {
    sounds.add("a.mp3", 1, 120);
    sounds.add("b.mp3", 2, 70);
  }

  void playToEnd() {
    while (engine.feeding()) {
      output.drain();
      engine.topUp();
    }
  }

  FakeSounds sounds;
  FakeAudioOutput output{50};
  Lines missing;
  PlaybackEngine engine{output, sounds.opener(),
                        [this](const std::string& error) { missing.push_back(error); }};
};

TEST_F(PlaybackEngineOutputTest, ASoundWithNoOutputIsReportedAndTheNextOneTriesAgain) {
  output.missing = "Connection refused";
  engine.handle(PlayCommand{"a.mp3"});
  EXPECT_EQ(missing, Lines{"Connection refused"});
  EXPECT_FALSE(engine.feeding());
  EXPECT_TRUE(output.events.empty());
  engine.handle(StopCommand{});  // nothing started, nothing to stop
  EXPECT_TRUE(output.events.empty());

  output.missing.clear();
  engine.handle(PlayCommand{"b.mp3"});
  playToEnd();
  EXPECT_EQ(output.script(), (Script{"write", "start", "write", "finish"}));
  EXPECT_EQ(missing.size(), 1U);
}

TEST_F(PlaybackEngineOutputTest, AFileThatCannotBePlayedAsksNothingOfTheOutput) {
  output.missing = "Connection refused";
  engine.handle(PlayCommand{"not-audio.mp3"});
  EXPECT_TRUE(missing.empty());
  EXPECT_TRUE(output.events.empty());
}

TEST_F(PlaybackEngineOutputTest, AnOutputLostMidSoundEndsItWithoutWaitingForRoom) {
  engine.handle(PlayCommand{"a.mp3"});
  ASSERT_TRUE(engine.feeding());
  output.gone = true;
  output.drain();
  engine.topUp();
  EXPECT_FALSE(engine.feeding());  // no more top-ups, so no more wake-ups
  EXPECT_EQ(output.script(), (Script{"write", "start"}));
  EXPECT_TRUE(missing.empty());

  // The next sound stops what is left of the lost one and plays on the output
  // as it is now.
  output.gone = false;
  engine.handle(PlayCommand{"b.mp3"});
  playToEnd();
  EXPECT_EQ(output.script(),
            (Script{"write", "start", "stop", "write", "start", "write", "finish"}));
}

}  // namespace
}  // namespace bonko

namespace bonko {
namespace {

// A decoder or output library that throws must cost one sound, not the thread: the
// next command is served as usual.
TEST(PlaybackQueue, AFailureThatThrowsLosesOneSoundAndTheNextIsServed) {
  FakeSounds sounds;
  sounds.add("b.mp3", 2, 30);
  const SoundOpener fallible = [&sounds](const PlayCommand& play, OutputFormat format) {
    if (play.file == "huge.flac") throw std::bad_alloc();
    return sounds.opener()(play, format);
  };
  FakeAudioOutput output{50};
  PlaybackEngine engine{output, fallible};
  auto [sender, queue] = makeChannel<PlaybackCommand>();
  std::vector<std::string> failures;
  const PlaybackFailure failed = [&failures](const std::string& line) { failures.push_back(line); };

  sender.send(PlayCommand{"huge.flac"});
  serveNext(queue, engine, failed);
  EXPECT_EQ(failures, (std::vector<std::string>{"Sound stopped: std::bad_alloc"}));
  EXPECT_FALSE(engine.feeding());

  sender.send(PlayCommand{"b.mp3"});
  serveNext(queue, engine, failed);
  EXPECT_EQ(output.written().front(), FakeSounds::sample(2, 0));
  EXPECT_EQ(failures.size(), 1U);
}

}  // namespace
}  // namespace bonko
