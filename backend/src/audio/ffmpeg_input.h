#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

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
  static int read(void* opaque, std::uint8_t* buffer, int size);
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

  ffmpeg::File file_;
  std::int64_t size_ = 0;
  std::int64_t consumed_ = 0;
  std::int64_t limit_ = 0;
  // Reads through this object: declared last, so it goes first.
  ffmpeg::IoContext io_;
};

}  // namespace bonko
