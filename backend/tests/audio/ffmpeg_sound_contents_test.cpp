// A sound read whole where it was looked up and played from memory sounds as the
// same file opened by the playback thread does, and only regular files of a
// bounded size are read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/ffmpeg_sound.h"
#include "audio/library_messages.h"
#include "audio/sound_files.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;

struct Heard {
  std::size_t frames = 0;
  float peak = 0;
  bool finished = false;
  bool operator==(const Heard&) const = default;
};

Heard hear(std::unique_ptr<SoundSource> sound, OutputFormat format) {
  Heard heard;
  if (!sound) return heard;
  std::vector<float> buffer(static_cast<std::size_t>(format.sampleRate / 10 * format.channels));
  for (int reads = 0; reads < 10000 && !heard.finished; ++reads) {
    const SoundRead got = sound->read(buffer);
    const auto samples = got.frames * static_cast<std::size_t>(format.channels);
    for (std::size_t i = 0; i < samples; ++i)
      heard.peak = std::max(heard.peak, std::abs(buffer[i]));
    heard.frames += got.frames;
    heard.finished = got.finished;
  }
  return heard;
}

class SoundContentsTest : public test::SoundFilesTest {
 protected:
  SoundContentsTest() { silenceAudioLibraryMessages(); }
};

TEST_F(SoundContentsTest, PlayedFromMemoryItSoundsAsFromItsFile) {
  const OutputFormat format{48000, 2};
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"tone.wav", test::toneWav(8000)},
      {"stereo.wav", test::toneWav(4000, 44100, 2)},
      // Junk ahead of the sound: the reads go past the opening's limit.
      {"junk-first.wav", std::string(300000, 'x') + test::toneWav(8000)},
      {"not-audio.mp3", "this is no sound at all"},
      {"empty.mp3", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = writeFile(c.name, c.bytes);
    auto contents = readSoundFile(file);
    ASSERT_TRUE(contents);
    EXPECT_EQ(*contents, c.bytes);
    const Heard fromFile = hear(openFfmpegSound(file, format), format);
    const Heard fromMemory = hear(openPlayedSound(PlayCommand{file, contents}, format), format);
    EXPECT_EQ(fromMemory, fromFile);
    // Without contents the play opens its file.
    EXPECT_EQ(hear(openPlayedSound(PlayCommand{file, nullptr}, format), format), fromFile);
  }
  EXPECT_GT(hear(openFfmpegSound(dir / "tone.wav", format), format).frames, 0U);
}

TEST_F(SoundContentsTest, OnlyARegularFileOfABoundedSizeIsReadWhole) {
  EXPECT_EQ(readSoundFile(dir / "missing.wav"), nullptr);
  fs::create_directories(dir / "folder.wav");
  EXPECT_EQ(readSoundFile(dir / "folder.wav"), nullptr);
  // Sparse: larger than is read whole, without the disk space.
  const fs::path large = writeFile("long.wav", test::toneWav(800));
  fs::resize_file(large, std::uintmax_t{33} << 20);
  EXPECT_EQ(readSoundFile(large), nullptr);
  // Such a file plays all the same, opened where it is played.
  EXPECT_GT(hear(openPlayedSound(PlayCommand{large, nullptr}, {48000, 2}), {48000, 2}).frames, 0U);
}

}  // namespace
}  // namespace bonko
