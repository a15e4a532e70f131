#pragma once

// Small sound files made at test time, and a whole-file decode that reports what
// it cost: the decoder's tests share them.

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/ffmpeg_sound.h"
#include "core/utf8_path.h"

namespace bonko::test {

namespace fs = std::filesystem;

inline const fs::path kBuiltInSounds =
    fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "public" / "music";

inline std::string littleEndian(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// A 16-bit PCM WAV of `frames` frames of a 440 Hz tone at `rate` in every channel.
// `blockAlign` 0 means the natural one.
inline std::string toneWav(std::uint32_t frames, std::uint32_t rate = 8000,
                           std::uint16_t channels = 1, std::uint16_t blockAlign = 0) {
  std::string data;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const auto sample = static_cast<std::int16_t>(
        10000 * std::sin(2 * std::numbers::pi * 440 * i / static_cast<double>(std::max(rate, 1U))));
    for (int c = 0; c < channels; ++c) data += littleEndian(static_cast<std::uint16_t>(sample), 2);
  }
  const std::uint16_t align =
      blockAlign != 0 ? blockAlign : static_cast<std::uint16_t>(2 * channels);
  return "RIFF" + littleEndian(36 + static_cast<std::uint32_t>(data.size()), 4) + "WAVEfmt " +
         littleEndian(16, 4) + littleEndian(1, 2) + littleEndian(channels, 2) +
         littleEndian(rate, 4) + littleEndian(rate * 2U * channels, 4) + littleEndian(align, 2) +
         littleEndian(16, 2) + "data" + littleEndian(static_cast<std::uint32_t>(data.size()), 4) +
         data;
}

inline std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

#if defined(_WIN32)
inline constexpr const char* kDiscardOutput = " > NUL 2>&1";
inline constexpr char kQuote = '"';
#else
inline constexpr const char* kDiscardOutput = " > /dev/null 2>&1";
inline constexpr char kQuote = '\'';
#endif

inline bool haveFfmpegCli() {
  static const bool found =
      std::system((std::string("ffmpeg -version") + kDiscardOutput).c_str()) == 0;
  return found;
}

// Runs the ffmpeg command line quietly with `arguments`, writing `out`; false on
// any failure (no ffmpeg, no encoder for the format).
inline bool ffmpegMake(const std::string& arguments, const fs::path& out) {
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " " +
                              kQuote + out.string() + kQuote + kDiscardOutput;
  return std::system(command.c_str()) == 0 && fs::exists(out);
}

// The process's peak resident memory so far, in KiB.
inline std::size_t peakResidentKiB() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize / 1024;
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss);  // KiB on Linux
#endif
}

// Live heap bytes, or 0 where the C library cannot tell.
inline std::size_t heapInUse() {
#if defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#else
  return 0;
#endif
}

struct Decoded {
  bool opened = false;
  std::size_t frames = 0;
  std::size_t reads = 0;
  // Loudest sample of each output channel, over the frames from `tailFrom` on.
  std::vector<float> tailPeaks;
  std::size_t heapGrowth = 0;
  bool finished = false;
};

// Decodes the whole file in reads of a tenth of a second, as playback does, giving
// up after `readLimit` reads.
inline Decoded decodeWhole(const fs::path& file, OutputFormat format, std::size_t tailFrom = 0,
                           std::size_t readLimit = 100000) {
  const std::size_t heapBefore = heapInUse();
  std::size_t heapPeak = heapBefore;
  Decoded result;
  auto sound = openFfmpegSound(file, format);
  heapPeak = std::max(heapPeak, heapInUse());
  result.opened = sound != nullptr;
  const auto channels = static_cast<std::size_t>(format.channels);
  result.tailPeaks.assign(channels, 0.0F);
  if (sound) {
    std::vector<float> buffer(static_cast<std::size_t>(format.sampleRate / 10) * channels);
    while (result.reads < readLimit) {
      const SoundRead got = sound->read(buffer);
      ++result.reads;
      heapPeak = std::max(heapPeak, heapInUse());
      for (std::size_t frame = 0; frame < got.frames; ++frame) {
        if (result.frames + frame < tailFrom) continue;
        for (std::size_t c = 0; c < channels; ++c) {
          result.tailPeaks[c] =
              std::max(result.tailPeaks[c], std::abs(buffer[frame * channels + c]));
        }
      }
      result.frames += got.frames;
      if (got.finished) {
        result.finished = true;
        break;
      }
    }
  }
  result.heapGrowth = heapPeak - heapBefore;
  return result;
}

// A folder of its own for each test, removed with it.
class SoundFilesTest : public ::testing::Test {
 protected:
  SoundFilesTest() {
    dir =
        fs::temp_directory_path() / ("bonko-sound-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
  }
  ~SoundFilesTest() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // `name` is UTF-8, as the names of imported sounds reach the program.
  fs::path writeFile(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / pathFromUtf8(name);
    writeBytes(path, bytes);
    return path;
  }

  fs::path dir;
};

}  // namespace bonko::test
