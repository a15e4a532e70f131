/*
 * Writes WAV files whose loudness can be worked out by hand and checks what measureLoudness says
 * of them. pcmWav builds the bytes from a function of frame and channel, sineWav and noiseWav
 * supply such functions, and the fixture's measure() reads the file back from the scratch folder.
 * Levels go in as decibels and come back as LUFS plus a linear true peak. Other tests cover the
 * outcomes without a loudness: too long, stopped and undecodable.
 */
#include "audio/loudness_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

#include "audio/sound_files.h"

namespace bonko::test {
namespace {

using Outcome = LoudnessMeasured::Outcome;

// A 16-bit PCM WAV of `frames` frames from `sample(frame, channel)` (-1..1).
template <class Sample>
std::string pcmWav(std::uint32_t frames, std::uint32_t rate, std::uint16_t channels,
                   Sample sample) {
  std::string data;
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (std::uint16_t c = 0; c < channels; ++c) {
      // Scaling by 32767 and not 32768 keeps +1.0 inside 16 bits: 1.0 becomes 32767 and -1.0
      // becomes -32767. The clamp stops a louder sample from wrapping round to the other sign.
      const double value = std::clamp(sample(i, c), -1.0, 1.0) * 32767.0;
      data += littleEndian(
          static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))), 2);
    }
  }
  const auto align = static_cast<std::uint16_t>(2 * channels);
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header make 36, and the samples come on top. For 48000 Hz stereo, align is 4 and the byte
  // rate 192000.
  return "RIFF" + littleEndian(36 + static_cast<std::uint32_t>(data.size()), 4) + "WAVEfmt " +
         littleEndian(16, 4) + littleEndian(1, 2) + littleEndian(channels, 2) +
         littleEndian(rate, 4) + littleEndian(rate * align, 4) + littleEndian(align, 2) +
         littleEndian(16, 2) + "data" + littleEndian(static_cast<std::uint32_t>(data.size()), 4) +
         data;
}

double linearOf(double db) { return std::pow(10.0, db / 20.0); }

std::string sineWav(double seconds, std::uint32_t rate, std::uint16_t channels, double peakDb,
                    double frequency = 1000.0) {
  const double amplitude = linearOf(peakDb);
  return pcmWav(static_cast<std::uint32_t>(seconds * rate), rate, channels,
                [&](std::uint32_t i, std::uint16_t) {
                  return amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate);
                });
}

// The same noise (a fixed seed) at `levelDb`.
std::string noiseWav(double seconds, std::uint32_t rate, double levelDb) {
  // Seeded anew in each call, so two files of equal length and rate differ only by their factor.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  const double amplitude = linearOf(levelDb);
  return pcmWav(static_cast<std::uint32_t>(seconds * rate), rate, 1,
                [&](std::uint32_t, std::uint16_t) { return amplitude * uniform(random); });
}

class LoudnessMeter : public SoundFilesTest {
 protected:
  LoudnessMeasured measure(const std::string& name, LoudnessBook::MeasureLimit limit = {}) {
    return measureLoudness(PlayCommand{dir / name}, limit);
  }
};

double dbOf(double linear) { return 20.0 * std::log10(linear); }

TEST_F(LoudnessMeter, AStereoSineAtTheCalibrationLevel) {
  // A 1 kHz sine peaking at -23 dBFS in both channels is -23 LUFS by definition.
  writeFile("sine.wav", sineWav(5, 48000, 2, -23.0));
  const auto measured = measure("sine.wav");
  ASSERT_EQ(measured.outcome, Outcome::Measured);
  EXPECT_NEAR(measured.loudness.lufs, -23.0, 0.2);
  // truePeak is a linear amplitude, hence the conversion.
  EXPECT_NEAR(dbOf(measured.loudness.truePeak), -23.0, 0.2);
}

TEST_F(LoudnessMeter, TwoFilesTwentyDecibelsApartMeasureTwentyApart) {
  // Noise at another rate and in one channel: resampled and spread as playing does.
  writeFile("loud.wav", noiseWav(3, 22050, -6.0));
  writeFile("quiet.wav", noiseWav(3, 22050, -26.0));
  const auto loud = measure("loud.wav");
  const auto quiet = measure("quiet.wav");
  ASSERT_EQ(loud.outcome, Outcome::Measured);
  ASSERT_EQ(quiet.outcome, Outcome::Measured);
  // -6 and -26 dB are amplitudes of about 0.501 and 0.0501, a factor of ten. Only the difference
  // is checked, so the loudness of the noise itself need not be known.
  EXPECT_NEAR(loud.loudness.lufs - quiet.loudness.lufs, 20.0, 0.3);
}

TEST_F(LoudnessMeter, AFullScaleSquareHasItsTruePeakAtOrAboveFullScale) {
  writeFile("square.wav", pcmWav(96000, 48000, 2, [](std::uint32_t i, std::uint16_t) {
              // 24 frames up and 24 down make 1 kHz. A true peak is estimated between the samples
              // too, where it can overshoot, so it gets a lower bound and no upper one.
              return i % 48 < 24 ? 1.0 : -1.0;
            }));
  const auto measured = measure("square.wav");
  ASSERT_EQ(measured.outcome, Outcome::Measured);
  EXPECT_GE(measured.loudness.truePeak, 0.99);
  EXPECT_GT(measured.loudness.lufs, -3.0);
}

TEST_F(LoudnessMeter, ASoundShorterThanOneBlockIsStillMeasured) {
  // 0.1 s in a 0.4 s block gives a quarter of the mean power, and 10 * log10(1/4) is about -6.02.
  writeFile("click.wav", sineWav(0.1, 48000, 2, -23.0));
  const auto measured = measure("click.wav");
  ASSERT_EQ(measured.outcome, Outcome::Measured);
  // A quarter of a block: 6 dB below the same sine played for longer.
  EXPECT_NEAR(measured.loudness.lufs, -23.0 - 6.0, 0.5);
}

TEST_F(LoudnessMeter, SilenceHasNoLoudness) {
  writeFile("silence.wav",
            pcmWav(96000, 48000, 2, [](std::uint32_t, std::uint16_t) { return 0.0; }));
  const auto measured = measure("silence.wav");
  ASSERT_EQ(measured.outcome, Outcome::Measured);
  // Silence counts as measured, so whoever uses lufs has to expect minus infinity.
  EXPECT_TRUE(std::isinf(measured.loudness.lufs) && measured.loudness.lufs < 0);
  EXPECT_EQ(measured.loudness.truePeak, 0.0);
}

TEST_F(LoudnessMeter, ASoundLongerThanAllowedIsLeftForLater) {
  writeFile("long.wav", sineWav(3, 48000, 1, -6.0, 440.0));
  EXPECT_EQ(measure("long.wav", {.mostSeconds = 1.0, .stopped = {}}).outcome, Outcome::TooLong);
  EXPECT_EQ(measure("long.wav", {.mostSeconds = 5.0, .stopped = {}}).outcome, Outcome::Measured);
}

TEST_F(LoudnessMeter, StopsWhenAskedTo) {
  writeFile("long.wav", sineWav(3, 48000, 1, -6.0, 440.0));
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
  // With the file gone, the second measurement can only come from contents.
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
  // The limit is above 1.0 because a decoded MP3 and the peaks between its samples can go past
  // full scale.
  EXPECT_LE(measured.loudness.truePeak, 1.5);
}

TEST_F(LoudnessMeter, AFileStampFollowsItsFile) {
  const fs::path file = writeFile("tone.wav", toneWav(800));
  const auto first = fileStampOf(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, fs::file_size(file));
  // The same path with other contents has to give a stamp that compares unequal; a missing file
  // gives none.
  writeBytes(file, toneWav(1600));
  const auto second = fileStampOf(file);
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  EXPECT_FALSE(fileStampOf(dir / "missing.wav"));
}

}  // namespace
}  // namespace bonko::test
