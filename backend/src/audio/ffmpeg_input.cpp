#include "audio/ffmpeg_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

extern "C" {
#include <libavutil/mem.h>
}

namespace bonko {
namespace {

namespace fs = std::filesystem;

constexpr int kReadBufferBytes = 8192;

// Wide file names and 64-bit offsets differ between the two C libraries; nothing
// else here does.
#ifdef _WIN32
std::FILE* openForReading(const fs::path& path) { return _wfopen(path.c_str(), L"rb"); }
std::int64_t sizeOf(std::FILE* file) {
  struct _stat64 info {};
  return _fstat64(_fileno(file), &info) == 0 ? info.st_size : -1;
}
int seekTo(std::FILE* file, std::int64_t offset, int whence) {
  return _fseeki64(file, offset, whence);
}
std::int64_t positionOf(std::FILE* file) { return _ftelli64(file); }
#else
std::FILE* openForReading(const fs::path& path) { return std::fopen(path.c_str(), "rb"); }
std::int64_t sizeOf(std::FILE* file) {
  struct stat info {};
  return fstat(fileno(file), &info) == 0 ? info.st_size : -1;
}
int seekTo(std::FILE* file, std::int64_t offset, int whence) {
  return fseeko(file, static_cast<off_t>(offset), whence);
}
std::int64_t positionOf(std::FILE* file) { return ftello(file); }
#endif

}  // namespace

std::unique_ptr<FfmpegInput> FfmpegInput::open(const fs::path& path, std::int64_t firstBytes) {
  // Only regular files: a directory has nothing to read, and a fifo or a device
  // could block the thread or never end.
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return nullptr;
  std::unique_ptr<FfmpegInput> input(new FfmpegInput());
  input->file_.reset(openForReading(path));
  if (!input->file_) return nullptr;
  input->size_ = sizeOf(input->file_.get());
  if (input->size_ < 0) return nullptr;
  input->limit_ = firstBytes;

  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kReadBufferBytes));
  if (!buffer) return nullptr;
  input->io_.reset(avio_alloc_context(buffer, kReadBufferBytes, 0, input.get(), &FfmpegInput::read,
                                      nullptr, &FfmpegInput::seek));
  if (!input->io_) {
    av_free(buffer);
    return nullptr;
  }
  return input;
}

void FfmpegInput::allowMore(std::int64_t bytes) {
  limit_ = consumed_ + bytes;
  io_->eof_reached = 0;
}

int FfmpegInput::read(void* opaque, std::uint8_t* buffer, int size) {
  auto& input = *static_cast<FfmpegInput*>(opaque);
  const std::int64_t allowed = std::min<std::int64_t>(size, input.limit_ - input.consumed_);
  if (allowed <= 0) return AVERROR_EOF;
  const std::size_t got =
      std::fread(buffer, 1, static_cast<std::size_t>(allowed), input.file_.get());
  input.consumed_ += static_cast<std::int64_t>(got);
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

std::int64_t FfmpegInput::seek(void* opaque, std::int64_t offset, int whence) {
  auto& input = *static_cast<FfmpegInput*>(opaque);
  // Some demuxers ask for the size once per chunk they look at; seeking to the end
  // and back to answer would throw the read buffer away each time.
  if (whence & AVSEEK_SIZE) return input.size_;
  if (seekTo(input.file_.get(), offset, whence & ~AVSEEK_FORCE) != 0) return -1;
  return positionOf(input.file_.get());
}

}  // namespace bonko
