#include "audio/playback_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/fake_audio_output.h"

namespace bonko {
namespace {

using Script = std::vector<std::string>;

std::vector<float> samplesOf(int tag, std::size_t from, std::size_t to) {
  std::vector<float> samples;
  for (std::size_t frame = from; frame < to; ++frame)
    samples.push_back(FakeSounds::sample(tag, frame));
  return samples;
}

class PlaybackEngineTest : public ::testing::Test {
 protected:
  PlaybackEngineTest() {
    sounds.add("a.mp3", 1, 120);
    sounds.add("b.mp3", 2, 70);
    sounds.add("c.mp3", 3, 80);
  }

  // Lets the fake device play what it holds and the engine refill it, until the
  // sound has been handed over whole.
  void playToEnd() {
    while (engine.feeding()) {
      output.drain();
      engine.topUp();
    }
  }

  FakeSounds sounds;
  FakeAudioOutput output{50};
  PlaybackEngine engine{output, sounds.opener()};
};

TEST_F(PlaybackEngineTest, PlaysASoundOnceFromStartToEnd) {
  engine.handle(PlayCommand{"a.mp3"});
  playToEnd();
  EXPECT_EQ(output.written(), samplesOf(1, 0, 120));
  EXPECT_EQ(output.script(), (Script{"write", "start", "write", "write", "write", "finish"}));
  // Nothing loops: a finished sound asks for nothing more.
  output.drain();
  engine.topUp();
  EXPECT_EQ(output.script().back(), "finish");
}

TEST_F(PlaybackEngineTest, ANewVolumeReachesTheOutputAndThePlayingSoundGoesOn) {
  engine.handle(PlayCommand{"a.mp3"});
  engine.handle(OutputCommand{{40, "usb"}});
  playToEnd();
  EXPECT_EQ(output.settings, (OutputSettings{40, "usb"}));
  // Not a stop: every sample still goes out, in order, and the sound is titled by its name.
  EXPECT_EQ(output.written(), samplesOf(1, 0, 120));
  EXPECT_EQ(output.script(),
            (Script{"write", "start", "choose", "write", "write", "write", "finish"}));
  EXPECT_EQ(output.titles, (std::vector<std::string>{"a"}));
}

TEST_F(PlaybackEngineTest, EverySampleOfASoundIsMultipliedByItsGain) {
  engine.handle(PlayCommand{.file = "a.mp3", .gain = 0.5F});
  playToEnd();
  std::vector<float> halved = samplesOf(1, 0, 120);
  for (float& sample : halved) sample *= 0.5F;
  EXPECT_EQ(output.written(), halved);
  // The next sound has a gain of its own.
  output.drain();
  const std::size_t before = output.written().size();
  engine.handle(PlayCommand{"b.mp3"});
  playToEnd();
  const std::vector<float> written = output.written();
  EXPECT_EQ(
      std::vector<float>(written.begin() + static_cast<std::ptrdiff_t>(before), written.end()),
      samplesOf(2, 0, 70));
}

TEST_F(PlaybackEngineTest, ASecondPlayCutsTheFirstBeforeItStarts) {
  engine.handle(PlayCommand{"a.mp3"});
  engine.handle(PlayCommand{"b.mp3"});
  playToEnd();
  EXPECT_EQ(output.script(),
            (Script{"write", "start", "stop", "write", "start", "write", "finish"}));
  EXPECT_EQ(output.events[3].samples, samplesOf(2, 0, 50));  // b from its beginning
}

TEST_F(PlaybackEngineTest, PlayingTheSameSoundAgainRestartsIt) {
  engine.handle(PlayCommand{"a.mp3"});
  output.drain();
  engine.topUp();
  engine.handle(PlayCommand{"a.mp3"});
  ASSERT_EQ(output.script(), (Script{"write", "start", "write", "stop", "write", "start"}));
  EXPECT_EQ(output.events[4].samples, samplesOf(1, 0, 50));
}

TEST_F(PlaybackEngineTest, ABurstOfPlaysLetsOnlyTheLastPlayToItsEnd) {
  for (const char* file : {"a.mp3", "b.mp3", "a.mp3", "c.mp3"}) engine.handle(PlayCommand{file});
  playToEnd();
  const auto script = output.script();
  EXPECT_EQ(std::count(script.begin(), script.end(), "stop"), 3);
  EXPECT_EQ(std::count(script.begin(), script.end(), "finish"), 1);
  EXPECT_EQ(script.back(), "finish");
  // Everything after the last stop is c, whole.
  const auto lastStop =
      std::find(output.events.rbegin(), output.events.rend(), FakeAudioOutput::Event{"stop", {}});
  std::vector<float> afterLastStop;
  for (auto event = lastStop.base(); event != output.events.end(); ++event) {
    afterLastStop.insert(afterLastStop.end(), event->samples.begin(), event->samples.end());
  }
  EXPECT_EQ(afterLastStop, samplesOf(3, 0, 80));
}

TEST_F(PlaybackEngineTest, StopSilencesOnlyWhatWasStartedBeforeIt) {
  engine.handle(StopCommand{});
  EXPECT_TRUE(output.events.empty());  // nothing playing: nothing to do

  engine.handle(PlayCommand{"a.mp3"});
  engine.handle(StopCommand{});
  EXPECT_FALSE(engine.feeding());
  engine.handle(PlayCommand{"b.mp3"});
  playToEnd();
  EXPECT_EQ(output.script(),
            (Script{"write", "start", "stop", "write", "start", "write", "finish"}));
}

TEST_F(PlaybackEngineTest, AFileThatCannotBePlayedLeavesSilenceAndTheNextPlayWorks) {
  engine.handle(PlayCommand{"a.mp3"});
  engine.handle(PlayCommand{"not-audio.mp3"});
  EXPECT_EQ(output.script(), (Script{"write", "start", "stop"}));
  EXPECT_FALSE(engine.feeding());
  engine.handle(StopCommand{});  // no current sound any more
  EXPECT_EQ(output.script().size(), 3U);
  engine.handle(PlayCommand{"b.mp3"});
  playToEnd();
  EXPECT_EQ(output.script().back(), "finish");
}

TEST_F(PlaybackEngineTest, ReadsThatGiveNothingYetNeitherEndTheSoundNorHoldUpAStop) {
  sounds.add("junk-first.wav", 4, 60, 3);
  engine.handle(PlayCommand{"junk-first.wav"});
  EXPECT_TRUE(engine.feeding());
  EXPECT_TRUE(engine.decoderBehind());  // asked again at once, not when the output has room
  engine.handle(StopCommand{});
  EXPECT_FALSE(engine.feeding());
  EXPECT_EQ(output.script(), (Script{"start", "stop"}));

  engine.handle(PlayCommand{"junk-first.wav"});
  for (int i = 0; i < 3 && engine.decoderBehind(); ++i) engine.topUp();
  EXPECT_FALSE(engine.decoderBehind());
  playToEnd();
  EXPECT_EQ(output.written(), samplesOf(4, 0, 60));
  EXPECT_EQ(output.script().back(), "finish");
}

}  // namespace
}  // namespace bonko
