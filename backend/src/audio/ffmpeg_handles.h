#pragma once

#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace bonko::ffmpeg {

// One owner per FFmpeg object, each freed the way FFmpeg asks for it.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
struct IoContextFreer {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);  // FFmpeg may have swapped the buffer: free what it holds now
    avio_context_free(&io);
  }
};
struct FormatContextCloser {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecContextFreer {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct ResamplerFreer {
  void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// A channel layout owns a map when its order is custom, so it is copied and freed
// through FFmpeg rather than by value.
class ChannelLayout {
 public:
  ChannelLayout() = default;
  ChannelLayout(const ChannelLayout&) = delete;
  ChannelLayout& operator=(const ChannelLayout&) = delete;
  ~ChannelLayout() { av_channel_layout_uninit(&layout_); }

  // False when FFmpeg could not copy it (out of memory); the layout is then empty.
  bool assign(const AVChannelLayout& from) {
    av_channel_layout_uninit(&layout_);
    return av_channel_layout_copy(&layout_, &from) == 0;
  }
  void assignDefault(int channels) {
    av_channel_layout_uninit(&layout_);
    av_channel_layout_default(&layout_, channels);
  }
  const AVChannelLayout& get() const { return layout_; }

 private:
  AVChannelLayout layout_{};
};

using File = std::unique_ptr<std::FILE, FileCloser>;
using IoContext = std::unique_ptr<AVIOContext, IoContextFreer>;
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextCloser>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;

}  // namespace bonko::ffmpeg
