#include "audio/loudness_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "audio/sound_files.h"

namespace bonko::test {
namespace {

using Outcome = LoudnessMeasured::Outcome;

class LoudnessMeter : public SoundFilesTest {
 protected:
  // sox's synthesiser into a WAV in the test's folder; false without sox.
  bool sox(const std::string& name, const std::string& format, const std::string& effects) {
    const fs::path out = dir / name;
    // Without dither, so that silence stays exact zeros.
    const std::string command = "sox -D -n -b 16 " + format + " " + kQuote + out.string() + kQuote +
                                " " + effects + kDiscardOutput;
    return std::system(command.c_str()) == 0 && fs::exists(out);
  }
  LoudnessMeasured measure(const std::string& name, LoudnessBook::MeasureLimit limit = {}) {
    return measureLoudness(PlayCommand{dir / name}, limit);
  }
};

double dbOf(double linear) { return 20.0 * std::log10(linear); }

TEST_F(LoudnessMeter, AStereoSineAtTheCalibrationLevel) {
  // A 1 kHz sine peaking at -23 dBFS in both channels is -23 LUFS by definition.
  if (!sox("sine.wav", "-r 48000 -c 2", "synth 5 sine 1000 vol -23dB")) GTEST_SKIP() << "no sox";
  const auto measured = measure("sine.wav");
  ASSERT_EQ(measured.outcome, Outcome::Measured);
  EXPECT_NEAR(measured.loudness.lufs, -23.0, 0.2);
  EXPECT_NEAR(dbOf(measured.loudness.truePeak), -23.0, 0.2);
}

TEST_F(LoudnessMeter, TwoFilesTwentyDecibelsApartMeasureTwentyApart) {
  // Noise at another rate and in one channel: resampled and spread as playing does.
  if (!sox("loud.wav", "-r 22050 -c 1", "synth 3 pinknoise vol -6dB") ||
      !sox("quiet.wav", "-r 22050 -c 1", "synth 3 pinknoise vol -26dB")) {
    GTEST_SKIP() << "no sox";
  }
  const auto loud = measure("loud.wav");
  const auto quiet = measure("quiet.wav");
  ASSERT_EQ(loud.outcome, Outcome::Measured);
  ASSERT_EQ(quiet.outcome, Outcome::Measured);
  EXPECT_NEAR(loud.loudness.lufs - quiet.loudness.lufs, 20.0, 0.3);
}

// A stereo 16-bit WAV at 48 kHz of a square wave at full scale.
std::string fullScaleSquareWav(std::uint32_t frames, std::uint32_t period) {
  std::string data;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const std::uint16_t sample =
        (i % period) < period / 2 ? 32767 : static_cast<std::uint16_t>(-32767);
    data += littleEndian(sample, 2) + littleEndian(sample, 2);
  }
  return "RIFF" + littleEndian(36 + static_cast<std::uint32_t>(data.size()), 4) + "WAVEfmt " +
         littleEndian(16, 4) + littleEndian(1, 2) + littleEndian(2, 2) + littleEndian(48000, 4) +
         littleEndian(48000 * 4, 4) + littleEndian(4, 2) + littleEndian(16, 2) + "data" +
         littleEndian(static_cast<std::uint32_t>(data.size()), 4) + data;
}

TEST_F(LoudnessMeter, AFullScaleSquareHasItsTruePeakAtOrAboveFullScale) {
  writeFile("square.wav", fullScaleSquareWav(96000, 48));
  const auto measured = measure("square.wav");
  ASSERT_EQ(measured.outcome, Outcome::Measured);
  EXPECT_GE(measured.loudness.truePeak, 0.99);
  EXPECT_GT(measured.loudness.lufs, -3.0);
}

TEST_F(LoudnessMeter, ASoundShorterThanOneBlockIsStillMeasured) {
  if (!sox("click.wav", "-r 48000 -c 2", "synth 0.1 sine 1000 vol -23dB")) GTEST_SKIP() << "no sox";
  const auto measured = measure("click.wav");
  ASSERT_EQ(measured.outcome, Outcome::Measured);
  // A quarter of a block: 6 dB below the same sine played for longer.
  EXPECT_NEAR(measured.loudness.lufs, -23.0 - 6.0, 0.5);
}

TEST_F(LoudnessMeter, SilenceHasNoLoudness) {
  if (!sox("silence.wav", "-r 48000 -c 2", "trim 0 2")) GTEST_SKIP() << "no sox";
  const auto measured = measure("silence.wav");
  ASSERT_EQ(measured.outcome, Outcome::Measured);
  EXPECT_TRUE(std::isinf(measured.loudness.lufs) && measured.loudness.lufs < 0);
  EXPECT_EQ(measured.loudness.truePeak, 0.0);
}

TEST_F(LoudnessMeter, ASoundLongerThanAllowedIsLeftForLater) {
  if (!sox("long.wav", "-r 48000 -c 1", "synth 3 sine 440")) GTEST_SKIP() << "no sox";
  EXPECT_EQ(measure("long.wav", {.mostSeconds = 1.0, .stopped = {}}).outcome, Outcome::TooLong);
  EXPECT_EQ(measure("long.wav", {.mostSeconds = 5.0, .stopped = {}}).outcome, Outcome::Measured);
}

TEST_F(LoudnessMeter, StopsWhenAskedTo) {
  if (!sox("long.wav", "-r 48000 -c 1", "synth 3 sine 440")) GTEST_SKIP() << "no sox";
  int reads = 0;
  const auto measured =
      measure("long.wav", {.mostSeconds = std::nullopt, .stopped = [&] { return ++reads > 3; }});
  EXPECT_EQ(measured.outcome, Outcome::Stopped);
}

TEST_F(LoudnessMeter, WhatIsNotASoundCannotBeMeasured) {
  writeFile("notes.txt", "not a sound at all, only words");
  EXPECT_EQ(measure("notes.txt").outcome, Outcome::Undecodable);
  EXPECT_EQ(measure("missing.wav").outcome, Outcome::Undecodable);
  fs::create_directory(dir / "folder.wav");
  EXPECT_EQ(measure("folder.wav").outcome, Outcome::Undecodable);
}

TEST_F(LoudnessMeter, TheContentsAlreadyReadAreMeasuredWithoutTheFile) {
  const fs::path file = writeFile("tone.wav", toneWav(16000, 8000));
  const auto fromFile = measureLoudness(PlayCommand{file}, {});
  auto contents = std::make_shared<const std::string>(readBytes(file));
  fs::remove(file);
  const auto fromContents = measureLoudness(PlayCommand{file, contents}, {});
  ASSERT_EQ(fromFile.outcome, Outcome::Measured);
  ASSERT_EQ(fromContents.outcome, Outcome::Measured);
  EXPECT_EQ(fromContents.loudness.lufs, fromFile.loudness.lufs);
}

TEST_F(LoudnessMeter, TheBuiltInDefaultSoundIsMeasured) {
  const auto measured = measureLoudness(PlayCommand{kBuiltInSounds / "bonkooo.mp3"}, {});
  ASSERT_EQ(measured.outcome, Outcome::Measured);
  EXPECT_TRUE(std::isfinite(measured.loudness.lufs));
  EXPECT_GT(measured.loudness.truePeak, 0.0);
  EXPECT_LE(measured.loudness.truePeak, 1.5);
}

TEST_F(LoudnessMeter, AFileStampFollowsItsFile) {
  const fs::path file = writeFile("tone.wav", toneWav(800));
  const auto first = fileStampOf(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, fs::file_size(file));
  writeBytes(file, toneWav(1600));
  const auto second = fileStampOf(file);
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  EXPECT_FALSE(fileStampOf(dir / "missing.wav"));
}

}  // namespace
}  // namespace bonko::test
