// Any bytes as a sound file, decoded the way the playback thread does it: opened
// by content, read a tenth of a second at a time at 48 kHz stereo. The input sits
// in a memory file reached through its /proc path, so no disk is touched.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/ffmpeg_sound.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr bonko::OutputFormat kDevice{48000, 2};
// Long enough for any real sound the input can hold; a tiny input may still
// declare hours at a low rate, which is no fault, so the decode stops here.
constexpr int kMostReads = 3000;
// Reads in a row that give nothing before the decoder gives up on a stretch of
// input without sound: well above its own limits, so passing it is a fault.
constexpr int kMostEmptyReads = 200;

int memoryFile() {
  static const int fd = [] {
    av_log_set_level(AV_LOG_QUIET);
    const int made = memfd_create("bonko-fuzz-sound", 0);
    if (made < 0) std::abort();
    return made;
  }();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memoryFile();
  if (ftruncate(fd, 0) != 0) std::abort();
  for (std::size_t written = 0; written < size;) {
    const ssize_t got = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
    if (got <= 0) std::abort();
    written += static_cast<std::size_t>(got);
  }
  auto sound = bonko::openFfmpegSound("/proc/self/fd/" + std::to_string(fd), kDevice);
  if (!sound) return 0;

  std::vector<float> buffer(static_cast<std::size_t>(kDevice.sampleRate / 10 * kDevice.channels));
  int emptyReads = 0;
  for (int read = 0; read < kMostReads; ++read) {
    const bonko::SoundRead got = sound->read(buffer);
    if (got.frames * kDevice.channels > buffer.size()) std::abort();
    if (got.finished) break;
    emptyReads = got.frames == 0 ? emptyReads + 1 : 0;
    if (emptyReads > kMostEmptyReads) std::abort();
  }
  return 0;
}
