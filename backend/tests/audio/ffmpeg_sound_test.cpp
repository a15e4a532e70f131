#include "audio/ffmpeg_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/library_messages.h"
#include "audio/sound_files.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;
using test::decodeWhole;
using test::kBuiltInSounds;
using test::toneWav;

constexpr OutputFormat kDevice{48000, 2};
constexpr std::size_t kReadFrames = 4800;  // what decodeWhole asks for at kDevice

class FfmpegSoundTest : public test::SoundFilesTest {
 protected:
  FfmpegSoundTest() { silenceAudioLibraryMessages(); }

  // A file made by the ffmpeg command line, or a skip when it cannot be made.
  fs::path made(const std::string& name, const std::string& arguments) {
    const fs::path path = dir / name;
    if (!test::ffmpegMake(arguments, path)) return {};
    return path;
  }
};

#define REQUIRE_FFMPEG_CLI()                                                              \
  if (!test::haveFfmpegCli())                                                             \
  GTEST_SKIP() << "the ffmpeg command line is not installed; it makes this test's files " \
                  "(the test packages install it)"

TEST_F(FfmpegSoundTest, ABuiltInMp3DecodesToTheDeviceRate) {
  const auto sound = decodeWhole(kBuiltInSounds / "bonkooo.mp3", kDevice);
  ASSERT_TRUE(sound.opened);
  EXPECT_TRUE(sound.finished);
  EXPECT_GT(sound.frames, 48000U);  // about 1.7 s
  EXPECT_LT(sound.frames, 48000U * 3);
  EXPECT_GT(sound.tailPeaks[0], 0.3F);
}

TEST_F(FfmpegSoundTest, TheContentDecidesNotTheName) {
  // A WAV under an .mp3 name plays, resampled from 8 kHz: one second stays one
  // second. The name is UTF-8, as imported files' names often are.
  const auto sound = decodeWhole(writeFile("r\xc3\xb6st \xe2\x99\xaa.mp3", toneWav(8000)), kDevice);
  ASSERT_TRUE(sound.opened);
  EXPECT_EQ(sound.frames, 48000U);
  EXPECT_GT(sound.tailPeaks[1], 0.2F);
}

TEST_F(FfmpegSoundTest, ATruncatedFilePlaysWhatItHas) {
  const std::string whole = toneWav(8000);
  const auto sound = decodeWhole(writeFile("cut.wav", whole.substr(0, whole.size() / 2)), kDevice);
  ASSERT_TRUE(sound.opened);
  EXPECT_NEAR(static_cast<double>(sound.frames), 24000.0, 100.0);
}

TEST_F(FfmpegSoundTest, WhatIsNotAudioCannotBeOpened) {
  const std::string head = test::readBytes(kBuiltInSounds / "fart.mp3").substr(0, 40);
  const std::vector<fs::path> unplayable{
      writeFile("text.mp3", "this is not a sound, just some words in a file\n"),
      writeFile("empty.mp3", ""),
      writeFile("zeros.mp3", std::string(20000, '\0')),
      writeFile("header-only.mp3", head),
      dir,  // a directory
      dir / "missing.mp3",
  };
  for (const auto& path : unplayable) {
    const auto sound = decodeWhole(path, kDevice);
    // Either refused, or a sound with nothing in it.
    if (sound.opened) {
      EXPECT_EQ(sound.frames, 0U) << path;
    }
  }
}

// Rates outside 1 kHz..768 kHz are refused: a file declaring 1 Hz would make each
// sample tens of thousands at the device's rate.
TEST_F(FfmpegSoundTest, ImplausibleSampleRatesAreRefused) {
  struct Case {
    std::uint32_t rate;
    bool plays;
  };
  for (const Case& c : {Case{1, false}, Case{999, false}, Case{1000, true}, Case{768000, true},
                        Case{768001, false}}) {
    // A tenth of a second at rates that play; 2000 frames at those that do not.
    const std::uint32_t frames = c.plays ? c.rate / 10 : 2000;
    const auto sound = decodeWhole(writeFile("rate.wav", toneWav(frames, c.rate)), kDevice);
    EXPECT_EQ(sound.opened, c.plays) << c.rate << " Hz";
    if (c.plays) {
      EXPECT_EQ(sound.frames, 4800U) << c.rate << " Hz";
    }
  }
}

TEST_F(FfmpegSoundTest, OneReadConvertsNoMoreThanItWasAskedFor) {
  // 1 kHz packets of 32767 samples, each 6.3 million frames at 192 kHz: a read
  // takes its tenth of a second of them and leaves the rest for the next.
  constexpr OutputFormat kFastDevice{192000, 2};
  const auto path = writeFile("big-blocks.wav", toneWav(65534, 1000, 1, 65534));
  const auto sound = decodeWhole(path, kFastDevice);
  ASSERT_TRUE(sound.opened);
  EXPECT_EQ(sound.frames, 65534U * 192);
  EXPECT_LT(sound.heapGrowth, std::size_t{16} << 20);
}

// A tag's size comes from the file; a tiny file declaring a huge one must not make
// the decoder allocate that much. Peak memory is measured in a child process of its
// own, where the allocation would show however briefly it lived.
TEST_F(FfmpegSoundTest, ATagDeclaringGigabytesCostsNoGigabytes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string wav = toneWav(800);
  const std::string hugeTag = "LIST" + test::littleEndian(0x70000000, 4) + "INFO" + "INAM" +
                              test::littleEndian(0x60000000, 4) + "roast";
  // The LIST chunk goes between the format chunk and the data.
  const fs::path path = writeFile("huge-tag.wav", wav.substr(0, 36) + hugeTag + wav.substr(36));
  EXPECT_EXIT(
      {
        // The child starts with the parent's resident pages (far more under the
        // sanitizers), so what counts is how far its peak rises from there.
        const std::size_t before = test::peakResidentKiB();
        (void)decodeWhole(path, kDevice);
        std::_Exit(test::peakResidentKiB() - before < 256 * 1024 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Each read gets its tenth of a second, and the channels of the device, whatever
// the channel count or rate of the part of the file it comes from.
TEST_F(FfmpegSoundTest, ChannelsAndRateThatChangeMidwayAreFollowed) {
  REQUIRE_FFMPEG_CLI();
  // The stereo parts have a silent left channel and a tone on the right: played
  // through a resampler built for mono, the right channel would be lost.
  const std::string stereo =
      "-f lavfi -i 'aevalsrc=0|0.5*sin(2*PI*440*t):s=44100:d=0.5' -ac 2 -c:a libmp3lame -b:a 64k";
  const std::string mono =
      "-f lavfi -i 'aevalsrc=0.8*sin(2*PI*660*t):s=44100:d=0.5' -ac 1 -c:a libmp3lame -b:a 32k";
  const std::string stereoOgg =
      "-f lavfi -i 'aevalsrc=0|0.5*sin(2*PI*440*t):s=44100:d=0.5' -ac 2 -c:a libvorbis";
  const std::string monoOgg =
      "-f lavfi -i 'aevalsrc=0.8*sin(2*PI*660*t):s=22050:d=0.5' -ac 1 -c:a libvorbis";
  const fs::path parts[] = {made("stereo.mp3", stereo), made("mono.mp3", mono),
                            made("stereo.ogg", stereoOgg), made("mono.ogg", monoOgg)};
  for (const auto& part : parts) ASSERT_FALSE(part.empty()) << "ffmpeg could not make a part";

  struct Case {
    const char* name;
    fs::path first;
    fs::path second;
    bool endsInStereo;
  };
  for (const Case& c : {Case{"stereo-then-mono.mp3", parts[0], parts[1], false},
                        Case{"mono-then-stereo.mp3", parts[1], parts[0], true},
                        Case{"stereo-then-mono.ogg", parts[2], parts[3], false},
                        Case{"mono-then-stereo.ogg", parts[3], parts[2], true}}) {
    const fs::path joined = writeFile(c.name, test::readBytes(c.first) + test::readBytes(c.second));
    // The last 0.3 s come from the second part alone.
    const auto sound = decodeWhole(joined, kDevice, 48000 * 7 / 10);
    ASSERT_TRUE(sound.opened) << c.name;
    EXPECT_TRUE(sound.finished) << c.name;
    EXPECT_GT(sound.frames, 48000U * 95 / 100) << c.name;  // both halves
    EXPECT_LT(sound.frames, 48000U * 12 / 10) << c.name;
    EXPECT_GT(sound.tailPeaks[1], 0.3F) << c.name;
    if (c.endsInStereo) {
      EXPECT_LT(sound.tailPeaks[0], 0.1F) << c.name;
    } else {
      EXPECT_GT(sound.tailPeaks[0], 0.3F) << c.name;  // mono reaches both
    }
  }
}

// Junk after the audio (zeros from a failed download, a disk image's slack) ends
// the sound within a bounded amount of reading: here 1 GiB of zeros, sparse on disk.
TEST_F(FfmpegSoundTest, ALongJunkTailEndsTheSoundSoon) {
  struct Case {
    fs::path audio;
    std::size_t frames;  // at the device's rate; 0 for "about half a second"
  };
  std::vector<Case> cases{{writeFile("tone.wav", toneWav(4000)), 24000},
                          {kBuiltInSounds / "fart.mp3", 0}};
  if (test::haveFfmpegCli()) {
    cases.push_back({made("tone.flac", "-f lavfi -i sine=f=440:r=8000:d=0.5 -c:a flac"), 24000});
  }
  for (const Case& c : cases) {
    ASSERT_FALSE(c.audio.empty());
    const auto clean = decodeWhole(c.audio, kDevice);
    const fs::path junked = dir / ("junked-" + c.audio.filename().string());
    test::writeBytes(junked, test::readBytes(c.audio));
    fs::resize_file(junked, fs::file_size(junked) + (std::uintmax_t{1} << 30));

    const auto sound = decodeWhole(junked, kDevice, 0, 1000);
    ASSERT_TRUE(sound.opened) << junked;
    EXPECT_TRUE(sound.finished) << junked;
    if (c.frames != 0) {
      EXPECT_EQ(clean.frames, c.frames) << junked;
    }
    EXPECT_NEAR(static_cast<double>(sound.frames), static_cast<double>(clean.frames), 1200.0)
        << junked;
    EXPECT_LE(sound.reads, clean.reads + 20) << junked;
    EXPECT_LT(sound.heapGrowth, std::size_t{64} << 20) << junked;
  }
}

// Milliseconds from the start of the decoded sound to its first sample louder than
// -40 dBFS in any channel; -1 when there is none.
double firstLoudMs(const fs::path& file) {
  auto sound = openFfmpegSound(file, kDevice);
  if (!sound) return -1;
  std::vector<float> buffer(kReadFrames * kDevice.channels);
  std::size_t frames = 0;
  for (;;) {
    const SoundRead got = sound->read(buffer);
    for (std::size_t i = 0; i < got.frames * kDevice.channels; ++i) {
      if (std::abs(buffer[i]) > 0.01F) {
        return static_cast<double>(frames + i / kDevice.channels) * 1000.0 / kDevice.sampleRate;
      }
    }
    frames += got.frames;
    if (got.finished) return -1;
  }
}

// A lossy encoder's padding (near-silence ahead of the sound, 50 ms in an MP3 at
// 22 kHz) is not played, whether or not the file declares it; a pause that is the
// sound's own stays beyond what any encoder pads, and lossless files are played as
// they are.
TEST_F(FfmpegSoundTest, ALossyEncodersPaddingIsNotPlayed) {
  REQUIRE_FFMPEG_CLI();
  const std::string tone = "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t):s=22050:d=0.5' ";
  const std::string late =
      "-f lavfi -i 'aevalsrc=if(gte(t\\,0.3)\\,0.5*sin(2*PI*440*t)\\,0):s=22050:d=0.6' ";
  const std::string mp3 = "-c:a libmp3lame -b:a 48k ";
  struct Case {
    fs::path file;
    double fromMs;
    double toMs;
  };
  const Case cases[] = {
      {made("undeclared.mp3", tone + mp3 + "-write_xing 0"), 0, 20},
      {made("undeclared-8k.mp3", tone + mp3 + "-ar 8000 -write_xing 0"), 0, 20},
      {made("declared.mp3", tone + mp3), 0, 20},
      {made("declared.ogg", tone + "-c:a libvorbis"), 0, 20},
      {kBuiltInSounds / "bonkooo.mp3", 0, 20},
      // 50 ms of padding and 300 ms of the sound's own silence: 150 ms go.
      {made("pause.mp3", late + mp3 + "-write_xing 0"), 190, 210},
      {made("pause.wav", late + "-c:a pcm_s16le"), 299, 301},
      {made("pause.flac", late + "-c:a flac"), 299, 301},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.file.empty()) << "ffmpeg could not make a file";
    const double loud = firstLoudMs(c.file);
    EXPECT_GE(loud, c.fromMs) << c.file;
    EXPECT_LE(loud, c.toMs) << c.file;
  }
}

TEST_F(FfmpegSoundTest, ShortJunkInTheMiddleDoesNotEndTheSound) {
  const std::string mp3 = test::readBytes(kBuiltInSounds / "fart.mp3");
  const auto once = decodeWhole(kBuiltInSounds / "fart.mp3", kDevice);
  const auto sound =
      decodeWhole(writeFile("gap.mp3", mp3 + std::string(128 << 10, '\0') + mp3), kDevice);
  ASSERT_TRUE(sound.opened);
  EXPECT_GT(sound.frames, once.frames * 2 - kReadFrames);
}

}  // namespace
}  // namespace bonko
