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
#include <limits>
#include <string>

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
  if (!input->makeIo()) return nullptr;
  return input;
}

std::unique_ptr<FfmpegInput> FfmpegInput::fromContents(std::shared_ptr<const std::string> contents,
                                                       std::int64_t firstBytes) {
  if (!contents) return nullptr;
  std::unique_ptr<FfmpegInput> input(new FfmpegInput());
  input->size_ = static_cast<std::int64_t>(contents->size());
  input->contents_ = std::move(contents);
  input->limit_ = firstBytes;
  if (!input->makeIo()) return nullptr;
  return input;
}

bool FfmpegInput::makeIo() {
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kReadBufferBytes));
  if (!buffer) return false;
  io_.reset(avio_alloc_context(buffer, kReadBufferBytes, 0, this, &FfmpegInput::read, nullptr,
                               &FfmpegInput::seek));
  if (!io_) {
    av_free(buffer);
    return false;
  }
  return true;
}

void FfmpegInput::allowMore(std::int64_t bytes) {
  limit_ = consumed_ + bytes;
  io_->eof_reached = 0;
}

int FfmpegInput::read(void* opaque, std::uint8_t* buffer, int size) {
  auto& input = *static_cast<FfmpegInput*>(opaque);
  const std::int64_t allowed = std::min<std::int64_t>(size, input.limit_ - input.consumed_);
  if (allowed <= 0) return AVERROR_EOF;
  std::size_t got = 0;
  if (input.contents_) {
    const std::int64_t left = std::max<std::int64_t>(0, input.size_ - input.position_);
    got = static_cast<std::size_t>(std::min(allowed, left));
    std::copy_n(input.contents_->data() + input.position_, got, buffer);
    input.position_ += static_cast<std::int64_t>(got);
  } else {
    got = std::fread(buffer, 1, static_cast<std::size_t>(allowed), input.file_.get());
  }
  input.consumed_ += static_cast<std::int64_t>(got);
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

std::int64_t FfmpegInput::seek(void* opaque, std::int64_t offset, int whence) {
  auto& input = *static_cast<FfmpegInput*>(opaque);
  // Some demuxers ask for the size once per chunk they look at; seeking to the end
  // and back to answer would throw the read buffer away each time.
  if (whence & AVSEEK_SIZE) return input.size_;
  whence &= ~AVSEEK_FORCE;
  if (input.contents_) {
    std::int64_t from = 0;
    if (whence == SEEK_CUR) {
      from = input.position_;
    } else if (whence == SEEK_END) {
      from = input.size_;
    } else if (whence != SEEK_SET) {
      return -1;
    }
    // Past the end is allowed, as for a file: reading there gives nothing.
    if (offset < -from || offset > std::numeric_limits<std::int64_t>::max() - from) return -1;
    input.position_ = from + offset;
    return input.position_;
  }
  if (seekTo(input.file_.get(), offset, whence) != 0) return -1;
  return positionOf(input.file_.get());
}

std::shared_ptr<const std::string> readWholeFile(const fs::path& path, std::int64_t mostBytes) {
  const ffmpeg::File file = openRegularFile(path);
  if (!file) return nullptr;
  const std::int64_t size = sizeOf(file.get());
  if (size < 0 || size > mostBytes) return nullptr;
  auto contents = std::make_shared<std::string>(static_cast<std::size_t>(size), '\0');
  if (std::fread(contents->data(), 1, contents->size(), file.get()) != contents->size()) {
    return nullptr;
  }
  // A file that grew meanwhile is read as it was when sized.
  return contents;
}

}  // namespace bonko
