#include "audio/ffmpeg_sound.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/ffmpeg_handles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace bonko {
namespace {

namespace fs = std::filesystem;

constexpr int kReadBufferBytes = 8192;

int readFile(void* opaque, std::uint8_t* buffer, int size) {
  const std::size_t got =
      std::fread(buffer, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(opaque));
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

std::int64_t seekFile(void* opaque, std::int64_t offset, int whence) {
  auto* file = static_cast<std::FILE*>(opaque);
  if (whence & AVSEEK_SIZE) {
    const off_t here = ftello(file);
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    const off_t size = ftello(file);
    fseeko(file, here, SEEK_SET);
    return size;
  }
  if (fseeko(file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0) return -1;
  return ftello(file);
}

class FfmpegSound final : public SoundSource {
 public:
  FfmpegSound(OutputFormat format, ffmpeg::File file, ffmpeg::IoContext io,
              ffmpeg::FormatContext container, ffmpeg::CodecContext codec, int streamIndex)
      : format_(format),
        file_(std::move(file)),
        io_(std::move(io)),
        container_(std::move(container)),
        codec_(std::move(codec)),
        streamIndex_(streamIndex),
        packet_(av_packet_alloc()),
        frame_(av_frame_alloc()) {}

  std::size_t read(std::span<float> samples) override {
    const auto channels = static_cast<std::size_t>(format_.channels);
    std::size_t filled = 0;
    while (filled < samples.size()) {
      if (pendingBegin_ == pending_.size()) {
        if (!decodeMore()) break;
        continue;
      }
      const std::size_t count = std::min(samples.size() - filled, pending_.size() - pendingBegin_);
      std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingBegin_), count,
                  samples.begin() + static_cast<std::ptrdiff_t>(filled));
      pendingBegin_ += count;
      filled += count;
    }
    return filled / channels;
  }

  bool valid() const { return packet_ && frame_; }

 private:
  // Fills `pending_` with the next converted samples; false at the end of the
  // sound (or at the first error that decoding cannot get past).
  bool decodeMore() {
    pending_.clear();
    pendingBegin_ = 0;
    while (!ended_) {
      const int received = avcodec_receive_frame(codec_.get(), frame_.get());
      if (received == 0) {
        const bool converted = convert(frame_.get());
        av_frame_unref(frame_.get());
        if (!converted) break;
        if (!pending_.empty()) return true;
        continue;
      }
      if (received != AVERROR(EAGAIN)) break;  // drained, or the decoder gave up
      feedPacket();
    }
    ended_ = true;
    return flushResampler();
  }

  // Gives the decoder its next packet of our stream, or tells it the input is over.
  void feedPacket() {
    while (av_read_frame(container_.get(), packet_.get()) == 0) {
      const bool ours = packet_->stream_index == streamIndex_;
      // A damaged packet is skipped; the decoder picks up again at the next one.
      if (ours) (void)avcodec_send_packet(codec_.get(), packet_.get());
      av_packet_unref(packet_.get());
      if (ours) return;
    }
    avcodec_send_packet(codec_.get(), nullptr);
  }

  bool convert(const AVFrame* frame) {
    if (!resampler_ && !makeResampler(frame)) return false;
    const int room = swr_get_out_samples(resampler_.get(), frame->nb_samples);
    if (room < 0) return false;
    return appendConverted(const_cast<const std::uint8_t**>(frame->extended_data),
                           frame->nb_samples, room);
  }

  bool flushResampler() {
    if (!resampler_) return false;
    const int room = swr_get_out_samples(resampler_.get(), 0);
    if (room <= 0) return false;
    appendConverted(nullptr, 0, room);
    resampler_.reset();
    return !pending_.empty();
  }

  bool appendConverted(const std::uint8_t** input, int inputFrames, int room) {
    const auto channels = static_cast<std::size_t>(format_.channels);
    pending_.resize(static_cast<std::size_t>(room) * channels);
    auto* out = reinterpret_cast<std::uint8_t*>(pending_.data());
    const int made = swr_convert(resampler_.get(), &out, room, input, inputFrames);
    if (made < 0) {
      pending_.clear();
      return false;
    }
    pending_.resize(static_cast<std::size_t>(made) * channels);
    return true;
  }

  // Built from the first frame: some decoders know their layout and rate only then.
  bool makeResampler(const AVFrame* frame) {
    AVChannelLayout inLayout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0) {
      av_channel_layout_default(&inLayout, std::max(frame->ch_layout.nb_channels, 1));
    } else if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) {
      return false;
    }
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, format_.channels);
    SwrContext* raw = nullptr;
    const int made = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, format_.sampleRate,
                                         &inLayout, static_cast<AVSampleFormat>(frame->format),
                                         frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    ffmpeg::Resampler resampler(raw);
    if (made < 0 || swr_init(resampler.get()) < 0) return false;
    resampler_ = std::move(resampler);
    return true;
  }

  OutputFormat format_;
  // Declared in the order they depend on each other, so they go in reverse.
  ffmpeg::File file_;
  ffmpeg::IoContext io_;
  ffmpeg::FormatContext container_;
  ffmpeg::CodecContext codec_;
  int streamIndex_;
  ffmpeg::Resampler resampler_;
  ffmpeg::Packet packet_;
  ffmpeg::Frame frame_;
  std::vector<float> pending_;
  std::size_t pendingBegin_ = 0;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<SoundSource> openFfmpegSound(const fs::path& path, OutputFormat format) {
  // Only regular files: a directory has nothing to read, and a fifo or a device
  // could block the thread or never end.
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return nullptr;
  ffmpeg::File file(std::fopen(path.c_str(), "rb"));
  if (!file) return nullptr;

  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kReadBufferBytes));
  if (!buffer) return nullptr;
  ffmpeg::IoContext io(
      avio_alloc_context(buffer, kReadBufferBytes, 0, file.get(), readFile, nullptr, seekFile));
  if (!io) {
    av_free(buffer);
    return nullptr;
  }

  // No file name reaches FFmpeg, so the format is told by the content alone: a
  // name ending in .mp3 cannot talk the probe into reading text as audio.
  AVFormatContext* rawContainer = avformat_alloc_context();
  if (!rawContainer) return nullptr;
  rawContainer->pb = io.get();
  rawContainer->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_open_input(&rawContainer, "", nullptr, nullptr) < 0) return nullptr;  // freed
  ffmpeg::FormatContext container(rawContainer);
  if (avformat_find_stream_info(container.get(), nullptr) < 0) return nullptr;

  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(container.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return nullptr;
  ffmpeg::CodecContext codec(avcodec_alloc_context3(decoder));
  if (!codec ||
      avcodec_parameters_to_context(codec.get(), container->streams[stream]->codecpar) < 0 ||
      avcodec_open2(codec.get(), decoder, nullptr) < 0) {
    return nullptr;
  }

  auto sound = std::make_unique<FfmpegSound>(format, std::move(file), std::move(io),
                                             std::move(container), std::move(codec), stream);
  if (!sound->valid()) return nullptr;
  return sound;
}

}  // namespace bonko
