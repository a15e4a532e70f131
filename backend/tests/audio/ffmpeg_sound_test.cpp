#include "audio/ffmpeg_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "audio/library_messages.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;

const fs::path kBuiltInSounds =
    fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "public" / "music";
constexpr OutputFormat kDevice{48000, 2};

class FfmpegSoundTest : public ::testing::Test {
 protected:
  FfmpegSoundTest() {
    silenceAudioLibraryMessages();
    dir =
        fs::temp_directory_path() / ("bonko-ffmpeg-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
  }
  ~FfmpegSoundTest() override { fs::remove_all(dir); }

  fs::path writeFile(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir;
};

// A mono 16-bit WAV of `frames` frames of a 440 Hz tone at 8 kHz.
std::string toneWav(std::uint32_t frames) {
  auto le = [](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
  };
  std::string data;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const auto sample = static_cast<std::int16_t>(10000 * std::sin(2 * M_PI * 440 * i / 8000.0));
    data += le(static_cast<std::uint16_t>(sample), 2);
  }
  return "RIFF" + le(36 + static_cast<std::uint32_t>(data.size()), 4) + "WAVEfmt " + le(16, 4) +
         le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + "data" +
         le(static_cast<std::uint32_t>(data.size()), 4) + data;
}

// Reads the whole sound; returns its frames and its loudest sample.
std::pair<std::size_t, float> readAll(SoundSource& sound) {
  std::vector<float> buffer(4800 * 2);
  std::size_t total = 0;
  float peak = 0;
  while (const std::size_t frames = sound.read(buffer)) {
    total += frames;
    for (std::size_t i = 0; i < frames * 2; ++i) peak = std::max(peak, std::abs(buffer[i]));
  }
  return {total, peak};
}

TEST_F(FfmpegSoundTest, ABuiltInMp3DecodesToTheDeviceRate) {
  auto sound = openFfmpegSound(kBuiltInSounds / "bonkooo.mp3", kDevice);
  ASSERT_NE(sound, nullptr);
  const auto [frames, peak] = readAll(*sound);
  EXPECT_GT(frames, 48000U);  // about 1.7 s
  EXPECT_LT(frames, 48000U * 3);
  EXPECT_GT(peak, 0.3F);
}

TEST_F(FfmpegSoundTest, TheContentDecidesNotTheName) {
  // A WAV under an .mp3 name plays, resampled from 8 kHz: one second stays one second.
  auto sound = openFfmpegSound(writeFile("tone.mp3", toneWav(8000)), kDevice);
  ASSERT_NE(sound, nullptr);
  const auto [frames, peak] = readAll(*sound);
  EXPECT_NEAR(static_cast<double>(frames), 48000.0, 100.0);
  EXPECT_GT(peak, 0.2F);
}

TEST_F(FfmpegSoundTest, ATruncatedFilePlaysWhatItHas) {
  const std::string whole = toneWav(8000);
  auto sound = openFfmpegSound(writeFile("cut.wav", whole.substr(0, whole.size() / 2)), kDevice);
  ASSERT_NE(sound, nullptr);
  EXPECT_NEAR(static_cast<double>(readAll(*sound).first), 24000.0, 100.0);
}

TEST_F(FfmpegSoundTest, WhatIsNotAudioCannotBeOpened) {
  std::ifstream mp3(kBuiltInSounds / "fart.mp3", std::ios::binary);
  const std::string head(std::istreambuf_iterator<char>(mp3), {});
  const std::vector<fs::path> unplayable{
      writeFile("text.mp3", "this is not a sound, just some words in a file\n"),
      writeFile("empty.mp3", ""),
      writeFile("zeros.mp3", std::string(20000, '\0')),
      writeFile("header-only.mp3", head.substr(0, 40)),
      dir,  // a directory
      dir / "missing.mp3",
  };
  for (const auto& path : unplayable) {
    auto sound = openFfmpegSound(path, kDevice);
    // Either refused, or a sound with nothing in it.
    if (sound) EXPECT_EQ(readAll(*sound).first, 0U) << path;
  }
}

}  // namespace
}  // namespace bonko
