// Damaged files, made from good ones with fixed seeds: whatever a file holds, the
// decoder neither crashes nor runs away with the playback thread's time or memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "audio/ffmpeg_sound.h"
#include "audio/library_messages.h"
#include "audio/sound_files.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;

constexpr OutputFormat kDevice{48000, 2};
constexpr std::size_t kReadFrames = 4800;  // what decodeWhole asks for at kDevice
// Every base file is well under ten seconds; damage may stretch what it declares
// (a rate, a length), never by more than the bytes in the file allow.
constexpr std::size_t kMostFrames = 48000 * 60;
constexpr std::size_t kMostHeapGrowth = std::size_t{64} << 20;

struct Damaged {
  std::string name;
  std::string bytes;
  std::uintmax_t zerosAfter = 0;  // a sparse tail, never really written
};

// About twenty damaged copies of `base`, `other` giving spliced-in material.
std::vector<Damaged> damage(const std::string& name, const std::string& base,
                            const std::string& other, std::uint32_t seed) {
  std::mt19937 random(seed);
  auto below = [&](std::size_t n) {
    return n == 0 ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  std::vector<Damaged> out;
  const std::size_t size = base.size();
  for (std::size_t cut :
       {std::size_t{1}, std::size_t{12}, size / 8, size / 3, size / 2, size * 7 / 8, size - 1}) {
    out.push_back({name + " cut at " + std::to_string(cut), base.substr(0, cut)});
  }
  for (int flips : {1, 4, 16, 64, 256}) {
    std::string bytes = base;
    for (int i = 0; i < flips; ++i) bytes[below(size)] ^= static_cast<char>(1 << below(8));
    out.push_back({name + " with " + std::to_string(flips) + " bits flipped", bytes});
  }
  for (int round = 0; round < 3; ++round) {
    std::string bytes = base;
    const std::size_t head = std::min<std::size_t>(size, 64);
    for (int i = 0; i < 6; ++i) bytes[below(head)] = static_cast<char>(below(256));
    out.push_back({name + " with header bytes changed, round " + std::to_string(round), bytes});
  }
  {
    std::string bytes = base;
    std::fill_n(bytes.begin(), std::min<std::size_t>(size, 32), '\xFF');
    out.push_back({name + " with a header of 0xFF", bytes});
  }
  {
    const std::size_t at = below(size);
    const std::size_t from = below(other.size());
    const std::string chunk = other.substr(from, 1 + below(4096));
    out.push_back({name + " with another file's chunk spliced in",
                   base.substr(0, at) + chunk + base.substr(at)});
    const std::size_t begin = below(size);
    out.push_back({name + " with a chunk repeated",
                   base.substr(0, begin) + base.substr(begin / 2, begin) + base.substr(begin)});
    out.push_back({name + " with a chunk left out",
                   base.substr(0, size / 4) + base.substr(size / 4 + below(size / 2 + 1))});
    // Two files end to end: the format, channel count or rate changes midway.
    out.push_back({name + " followed by another file", base + other});
  }
  {
    std::string junk(64 << 10, '\0');
    for (char& byte : junk) byte = static_cast<char>(below(256));
    out.push_back({name + " followed by 64 KiB of noise", base + junk});
    out.push_back({name + " followed by 1 GiB of zeros", base, std::uintmax_t{1} << 30});
  }
  return out;
}

class DamagedSoundsTest : public test::SoundFilesTest {
 protected:
  DamagedSoundsTest() { silenceAudioLibraryMessages(); }

  // Decodes every damaged copy of every base, each from its own file.
  void surviveDamage(const std::vector<std::pair<std::string, std::string>>& bases) {
    std::size_t decoded = 0;
    for (std::size_t i = 0; i < bases.size(); ++i) {
      const auto& [name, bytes] = bases[i];
      const std::string& other = bases[(i + 1) % bases.size()].second;
      for (const Damaged& copy : damage(name, bytes, other, static_cast<std::uint32_t>(i + 1))) {
        const fs::path file = writeFile("damaged", copy.bytes);
        if (copy.zerosAfter != 0) fs::resize_file(file, copy.bytes.size() + copy.zerosAfter);
        // Reads that each give a tenth of a second, plus a few that gave less
        // because the decoder spent its share on a stretch without sound.
        const auto sound = test::decodeWhole(file, kDevice, 0, 10000);
        ++decoded;
        if (!sound.opened) continue;
        EXPECT_TRUE(sound.finished) << copy.name;
        EXPECT_LE(sound.frames, kMostFrames) << copy.name;
        EXPECT_LE(sound.reads, 40 + 2 * (sound.frames / kReadFrames)) << copy.name;
        EXPECT_LE(sound.heapGrowth, kMostHeapGrowth) << copy.name;
      }
    }
    std::printf("decoded %zu damaged files\n", decoded);
  }
};

TEST_F(DamagedSoundsTest, BuiltInMp3sAndWavs) {
  std::vector<std::pair<std::string, std::string>> bases;
  for (const auto& entry : fs::directory_iterator(test::kBuiltInSounds)) {
    if (entry.path().extension() == ".mp3") {
      bases.emplace_back(entry.path().filename().string(), test::readBytes(entry.path()));
    }
  }
  std::sort(bases.begin(), bases.end());  // the directory's order is the file system's
  ASSERT_FALSE(bases.empty());
  bases.emplace_back("mono.wav", test::toneWav(4000));
  bases.emplace_back("stereo.wav", test::toneWav(2000, 22050, 2));
  surviveDamage(bases);
}

TEST_F(DamagedSoundsTest, FlacOggM4aAndAChannelChange) {
  if (!test::haveFfmpegCli()) {
    GTEST_SKIP() << "the ffmpeg command line is not installed; it makes this test's files "
                    "(the test packages install it)";
  }
  const std::string tone = "-f lavfi -i sine=f=440:r=22050:d=0.3";
  const std::vector<std::pair<std::string, std::string>> recipes{
      {"tone.flac", tone + " -c:a flac"},
      {"tone.ogg", tone + " -ac 2 -c:a libvorbis"},
      {"tone.m4a", tone + " -c:a aac -b:a 32k -f ipod"},
      {"stereo.mp3", tone + " -ac 2 -c:a libmp3lame -b:a 32k"},
      {"mono.mp3", "-f lavfi -i sine=f=660:r=8000:d=0.3 -c:a libmp3lame -b:a 16k"},
  };
  std::vector<std::pair<std::string, std::string>> bases;
  for (const auto& [name, arguments] : recipes) {
    const fs::path path = dir / name;
    ASSERT_TRUE(test::ffmpegMake(arguments, path)) << "ffmpeg could not make " << name;
    bases.emplace_back(name, test::readBytes(path));
  }
  // The stereo MP3 then the mono one, as one file.
  bases.emplace_back("stereo-then-mono.mp3", bases[3].second + bases[4].second);
  surviveDamage(bases);
}

}  // namespace
}  // namespace bonko
