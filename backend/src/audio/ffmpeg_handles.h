#pragma once

#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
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

using File = std::unique_ptr<std::FILE, FileCloser>;
using IoContext = std::unique_ptr<AVIOContext, IoContextFreer>;
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextCloser>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;

}  // namespace bonko::ffmpeg
