#include "audio/ffmpeg_input.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>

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
std::int64_t sizeOf(std::FILE* file) {
  struct _stat64 info {};
  return _fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG ? info.st_size
                                                                                     : -1;
}
// What was opened is checked through the handle, never by the name again: a pipe,
// a console or a device may stand where a file was a moment ago.
ffmpeg::File openRegularFile(const fs::path& path) {
  ffmpeg::File file(_wfopen(path.c_str(), L"rb"));
  if (!file) return nullptr;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file.get())));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return nullptr;
  if (sizeOf(file.get()) < 0) return nullptr;
  return file;
}
int seekTo(std::FILE* file, std::int64_t offset, int whence) {
  return _fseeki64(file, offset, whence);
}
std::int64_t positionOf(std::FILE* file) { return _ftelli64(file); }
#else
std::int64_t sizeOf(std::FILE* file) {
  struct stat info {};
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
}
// Whatever stands at the name is opened: a fifo opened to read waits for a writer
// that may never come, with every later sound behind it, so the open itself never
// waits, and what it opened is checked through the handle, never by the name.
ffmpeg::File openRegularFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  ffmpeg::File file(fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (sizeOf(file.get()) < 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return nullptr;
  }
  return file;
}
int seekTo(std::FILE* file, std::int64_t offset, int whence) {
  return fseeko(file, static_cast<off_t>(offset), whence);
}
std::int64_t positionOf(std::FILE* file) { return ftello(file); }
#endif

}  // namespace

std::unique_ptr<FfmpegInput> FfmpegInput::open(const fs::path& path, std::int64_t firstBytes) {
  // Only regular files (checked on the open handle): a directory has nothing to
  // read, and a fifo or a device could block the thread or never end.
  std::unique_ptr<FfmpegInput> input(new FfmpegInput());
  input->file_ = openRegularFile(path);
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
