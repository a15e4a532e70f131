#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "audio/ffmpeg_handles.h"

namespace bonko {

// A sound file as FFmpeg reads it, through a read function of ours: no file name
// reaches FFmpeg, and reading stops at a limit the decoder moves on as it gets
// sound, so no stretch of soundless input (junk, damage) reaches a demuxer whole.
// The size comes from the open handle, never from the name again.
class FfmpegInput {
 public:
  // Null for anything but a regular file that can be opened and sized. At first
  // `firstBytes` may be read.
  static std::unique_ptr<FfmpegInput> open(const std::filesystem::path& path,
                                           std::int64_t firstBytes);
  // The same over a file already read whole.
  static std::unique_ptr<FfmpegInput> fromContents(std::shared_ptr<const std::string> contents,
                                                   std::int64_t firstBytes);

  FfmpegInput(const FfmpegInput&) = delete;
  FfmpegInput& operator=(const FfmpegInput&) = delete;

  AVIOContext* io() const { return io_.get(); }

  // Lets FFmpeg read `bytes` more from here. Running into the last limit looked
  // like the end of the file, which FFmpeg keeps to until told otherwise.
  void allowMore(std::int64_t bytes);
  // Sound came: `bytes` more from here, the end already seen standing.
  void soundArrived(std::int64_t bytes) { limit_ = consumed_ + bytes; }

 private:
  FfmpegInput() = default;
  bool makeIo();
  static int read(void* opaque, std::uint8_t* buffer, int size);
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

  // One of the two: the open file, or its contents and where reading is in them.
  ffmpeg::File file_;
  std::shared_ptr<const std::string> contents_;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
  std::int64_t consumed_ = 0;
  std::int64_t limit_ = 0;
  // Reads through this object: declared last, so it goes first.
  ffmpeg::IoContext io_;
};

// The whole of a regular file (opened without waiting, checked by its handle),
// or null when it is anything else, cannot be read, or is larger than `mostBytes`.
std::shared_ptr<const std::string> readWholeFile(const std::filesystem::path& path,
                                                 std::int64_t mostBytes);

}  // namespace bonko
