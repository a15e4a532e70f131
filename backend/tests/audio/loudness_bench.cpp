// Prints how long measuring a sound's loudness takes per minute of audio, for the
// formats a user is likely to import; asserts nothing (tests/e2e/bench runs it).
//   bonko_loudness_bench <scratch folder>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/library_messages.h"
#include "audio/loudness_meter.h"

namespace {

namespace fs = std::filesystem;

// Odd, so that the sorted times have one middle: kRuns / 2 is index 2 of 0..4.
constexpr int kRuns = 5;
// Has to agree with duration=60 in the ffmpeg command, as the times are divided by it.
constexpr double kMinutes = 1.0;

struct Format {
  const char* name;
  const char* file;
  const char* encoding;
};

}  // namespace

// Returns 2 for wrong arguments and 1 when a made file could not be measured. A format that ffmpeg
// cannot make is only skipped, so 0 does not mean that all three were timed.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <scratch folder>\n", argv[0]);
    return 2;
  }
  bonko::silenceAudioLibraryMessages();
  const fs::path folder = argv[1];
  const Format formats[] = {
      {"WAV 44.1 kHz stereo", "minute.wav", "-c:a pcm_s16le"},
      {"MP3 128 kbit/s stereo", "minute.mp3", "-c:a libmp3lame -b:a 128k"},
      {"MP3 48 kbit/s mono 22 kHz", "minute-mono.mp3", "-ac 1 -ar 22050 -c:a libmp3lame -b:a 48k"},
  };
  for (const Format& format : formats) {
    const fs::path file = folder / format.file;
    // -y overwrites the file of an earlier run instead of asking, and -nostdin keeps ffmpeg off
    // the terminal's input. The encoding comes after the input, so its options apply to the file
    // written.
    const std::string make =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "\"sine=frequency=440:duration=60:sample_rate=44100,aformat=channel_layouts=stereo\" " +
        std::string(format.encoding) + " \"" + file.string() + "\"";
    if (std::system(make.c_str()) != 0) {
      std::printf("%s: could not be made (ffmpeg)\n", format.name);
      continue;
    }
    std::vector<double> milliseconds;
    for (int run = 0; run < kRuns; ++run) {
      const auto began = std::chrono::steady_clock::now();
      // The command holds only a path, so opening and decoding the file count in each time.
      const auto measured = bonko::measureLoudness(bonko::PlayCommand{file}, {});
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - began;
      if (measured.outcome != bonko::LoudnessMeasured::Outcome::Measured) {
        std::printf("%s: not measured\n", format.name);
        return 1;
      }
      milliseconds.push_back(took.count() / kMinutes);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%s: %.1f ms per minute of audio (median of %d; %.1f..%.1f)\n", format.name,
                milliseconds[kRuns / 2], kRuns, milliseconds.front(), milliseconds.back());
  }
  return 0;
}
