#include "audio/ffmpeg_sound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "audio/ffmpeg_handles.h"
#include "audio/ffmpeg_input.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace bonko {
namespace {

namespace fs = std::filesystem;

// What opening may read: enough for tags with cover art ahead of the audio. Some
// demuxers look at every 8 bytes after the audio for more tags, so this is also
// what a junk tail costs before the first read, about 20 ms on a busy machine.
constexpr std::int64_t kOpeningBytes = std::int64_t{4} << 20;
// Files up to this size are read whole where they are looked up (half an hour of
// a 128 kbit/s MP3, three minutes of CD-quality WAV).
constexpr std::int64_t kLargestReadWhole = std::int64_t{32} << 20;
// What the stream analysis may read once the format is known; an audio stream's
// parameters are clear long before (a WAV's analysis reads the most, 256 KiB).
constexpr std::int64_t kProbeBytes = std::int64_t{256} << 10;
// Input that gives no sound before the file counts as over: junk after the audio,
// or damage nothing can be decoded from. Without it, the MP3 and FLAC parsers
// gather a long run of zeros whole, the FLAC one until it aborts the process.
// They take what is allowed in one go, so this is also the most one read can
// parse: 256 KiB is about 5 ms on a busy machine, and still holds several of the
// largest frames real files have.
constexpr std::int64_t kSoundlessBytes = std::int64_t{256} << 10;
constexpr int kSoundlessPackets = 500;
// A step reads one packet or converts one frame, each a small fraction of a
// millisecond; a read stops after this many, with what it made so far.
constexpr int kStepsPerRead = 64;
// The lowest rate in real use is 8 kHz and the highest sold in hardware 768 kHz.
// Outside that a file is damaged or hostile: a 1 Hz header makes every input
// sample tens of thousands of output samples.
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 768000;
// The resampler's own limit.
constexpr int kMostChannels = 64;
// A lossy encoder starts its output with near-silence: its own delay and the
// decoder's, about 1100 samples for an MP3 (50 ms at 22 kHz). A file that records
// its length has it cut by FFmpeg; many MP3s do not (a low bitrate's frames have no
// room for the record), and there it delays every sound by that much. What lies
// below -50 dBFS before the first louder sample is skipped (the encoder smears a
// sudden start into the padding a little above -60 dBFS), up to this much: more
// than any encoder pads, so a longer pause is the sound's own and mostly stays.
constexpr float kAudibleLevel = 0.00316F;
constexpr double kLongestLeadInSeconds = 0.15;
// The largest block FFmpeg may allocate at once. Some demuxers take a header's
// word for how big a tag is and allocate that before reading it (a 113-byte WAV
// asked for 1.6 GB); the largest real need, the index of an M4A hours long, is
// far below.
constexpr std::size_t kLargestAllocation = std::size_t{64} << 20;

bool plausibleRate(int rate) { return rate >= kLowestRate && rate <= kHighestRate; }

bool plausible(const AVFrame& frame) {
  return frame.nb_samples > 0 && frame.format >= 0 && plausibleRate(frame.sample_rate) &&
         frame.ch_layout.nb_channels >= 1 && frame.ch_layout.nb_channels <= kMostChannels;
}

bool quiet(float sample) { return !(std::abs(sample) >= kAudibleLevel); }

// How many samples `frame` starts with that are quiet in every channel. Lossy
// decoders give floating-point samples; other formats count as audible at once.
int quietLead(const AVFrame& frame) {
  const int channels = frame.ch_layout.nb_channels;
  switch (static_cast<AVSampleFormat>(frame.format)) {
    case AV_SAMPLE_FMT_FLTP: {
      int lead = frame.nb_samples;
      for (int c = 0; c < channels; ++c) {
        const auto* plane = reinterpret_cast<const float*>(frame.extended_data[c]);
        int i = 0;
        while (i < lead && quiet(plane[i])) ++i;
        lead = i;
      }
      return lead;
    }
    case AV_SAMPLE_FMT_FLT: {
      const auto* samples = reinterpret_cast<const float*>(frame.extended_data[0]);
      const int count = frame.nb_samples * channels;
      int i = 0;
      while (i < count && quiet(samples[i])) ++i;
      return i / channels;
    }
    default:
      return 0;
  }
}

// Some decoders leave the order open; the resampler needs one.
bool layoutOf(const AVFrame& frame, ffmpeg::ChannelLayout& layout) {
  if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame.ch_layout.nb_channels == 0) {
    layout.assignDefault(std::max(frame.ch_layout.nb_channels, 1));
    return true;
  }
  return layout.assign(frame.ch_layout);
}

// The resampler reads one pointer per input channel even when it is given no
// samples, which is how it is asked for what it still holds.
const std::uint8_t kNothing = 0;
const std::array<const std::uint8_t*, kMostChannels> kNoInput = [] {
  std::array<const std::uint8_t*, kMostChannels> pointers{};
  pointers.fill(&kNothing);
  return pointers;
}();

class FfmpegSound final : public SoundSource {
 public:
  FfmpegSound(OutputFormat format, std::unique_ptr<FfmpegInput> input,
              ffmpeg::FormatContext container, ffmpeg::CodecContext codec, int streamIndex,
              ffmpeg::Packet packet, ffmpeg::Frame frame, bool lossy)
      : format_(format),
        input_(std::move(input)),
        container_(std::move(container)),
        codec_(std::move(codec)),
        streamIndex_(streamIndex),
        packet_(std::move(packet)),
        frame_(std::move(frame)),
        inLeadIn_(lossy) {}

  // Converted samples go straight into `samples`, never more than fit: what a
  // frame makes beyond that waits in the resampler, as input, for the next read.
  SoundRead read(std::span<float> samples) override {
    const auto channels = static_cast<std::size_t>(format_.channels);
    const int wanted = static_cast<int>(
        std::min<std::size_t>(samples.size() / channels, std::numeric_limits<int>::max()));
    int filled = 0;
    for (int step = 0; step < kStepsPerRead && filled < wanted && !finished_; ++step) {
      auto* out = reinterpret_cast<std::uint8_t*>(samples.data() +
                                                  static_cast<std::size_t>(filled) * channels);
      const int made = convert(out, wanted - filled);
      if (made > 0) {
        filled += made;
      } else if (!finished_) {
        decodeStep();
      }
    }
    return {static_cast<std::size_t>(filled), finished_};
  }

 private:
  // Output from what the resampler holds, then from the frame waiting for it. 0
  // when another frame is needed, or at the end of the input once the sound is over.
  int convert(std::uint8_t* out, int room) {
    for (;;) {
      if (resampler_) {
        // Retiring, the resampler is told its input is over and gives up its tail.
        const int made = retiring_
                             ? swr_convert(resampler_.get(), &out, room, nullptr, 0)
                             : swr_convert(resampler_.get(), &out, room,
                                           const_cast<const std::uint8_t**>(kNoInput.data()), 0);
        if (made > 0) return made;
        if (retiring_ || made < 0) {
          resampler_.reset();
          retiring_ = false;
        }
      }
      if (framePending_) {
        // A stream may change its channels or rate midway (a chained Ogg, MP3s put
        // end to end); a resampler built for other input would read past the frame.
        if (resampler_ && !resamplerTakes(*frame_)) {
          retiring_ = true;
          continue;
        }
        if (!resampler_ && !makeResampler(*frame_)) {
          dropFrame();
          return 0;
        }
        const int made = swr_convert(resampler_.get(), &out, room, frameInput(),
                                     frame_->nb_samples - frameStart_);
        dropFrame();
        if (made > 0) return made;
        if (made < 0) resampler_.reset();
        continue;
      }
      if (inputOver_) {
        if (resampler_) {
          retiring_ = true;
          continue;
        }
        finished_ = true;
      }
      return 0;
    }
  }

  // One bounded piece of decoding: the decoder's next frame, or one packet for it.
  void decodeStep() {
    const int received = avcodec_receive_frame(codec_.get(), frame_.get());
    if (received == 0) {
      takeFrame();
      return;
    }
    if (received == AVERROR_EOF || draining_) {
      inputOver_ = true;
      return;
    }
    // The decoder wants input, or it refused a damaged packet: either way it gets
    // the next one, which counts against the soundless stretch.
    feedPacket();
  }

  void takeFrame() {
    if (!plausible(*frame_)) {
      av_frame_unref(frame_.get());
      return;
    }
    framePending_ = true;
    frameStart_ = 0;
    input_->soundArrived(kSoundlessBytes);
    soundlessPackets_ = 0;
    if (inLeadIn_) skipLeadIn();
  }

  // Moves the frame's start past its quiet lead, or drops it whole while the lead
  // goes on.
  void skipLeadIn() {
    const double rate = frame_->sample_rate;
    const int room = static_cast<int>((kLongestLeadInSeconds - leadInSkipped_) * rate);
    const int skipped = std::clamp(quietLead(*frame_), 0, std::max(room, 0));
    leadInSkipped_ += skipped / rate;
    if (skipped < frame_->nb_samples) {
      inLeadIn_ = false;
      frameStart_ = skipped;
    } else {
      dropFrame();
    }
  }

  // The pending frame's samples from `frameStart_` on, one pointer per plane.
  const std::uint8_t** frameInput() {
    if (frameStart_ == 0) return const_cast<const std::uint8_t**>(frame_->extended_data);
    const auto format = static_cast<AVSampleFormat>(frame_->format);
    const int channels = frame_->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int step = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
    for (int plane = 0; plane < (planar ? channels : 1); ++plane) {
      frameInput_[static_cast<std::size_t>(plane)] =
          frame_->extended_data[plane] + static_cast<std::ptrdiff_t>(frameStart_) * step;
    }
    return frameInput_.data();
  }

  void feedPacket() {
    if (++soundlessPackets_ > kSoundlessPackets ||
        av_read_frame(container_.get(), packet_.get()) < 0) {
      draining_ = true;
      avcodec_send_packet(codec_.get(), nullptr);
      return;
    }
    // A damaged packet is skipped; the decoder picks up again at the next one.
    if (packet_->stream_index == streamIndex_) {
      (void)avcodec_send_packet(codec_.get(), packet_.get());
    }
    av_packet_unref(packet_.get());
  }

  void dropFrame() {
    av_frame_unref(frame_.get());
    framePending_ = false;
  }

  bool resamplerTakes(const AVFrame& frame) const {
    ffmpeg::ChannelLayout layout;
    return frame.format == resamplerFormat_ && frame.sample_rate == resamplerRate_ &&
           layoutOf(frame, layout) &&
           av_channel_layout_compare(&layout.get(), &resamplerLayout_.get()) == 0;
  }

  bool makeResampler(const AVFrame& frame) {
    ffmpeg::ChannelLayout inLayout;
    ffmpeg::ChannelLayout outLayout;
    outLayout.assignDefault(format_.channels);
    if (!layoutOf(frame, inLayout) || !resamplerLayout_.assign(inLayout.get())) return false;
    SwrContext* raw = nullptr;
    // Older FFmpeg takes the layouts as non-const; it only reads them.
    const int made = swr_alloc_set_opts2(
        &raw, const_cast<AVChannelLayout*>(&outLayout.get()), AV_SAMPLE_FMT_FLT, format_.sampleRate,
        const_cast<AVChannelLayout*>(&inLayout.get()), static_cast<AVSampleFormat>(frame.format),
        frame.sample_rate, 0, nullptr);
    ffmpeg::Resampler resampler(raw);
    if (made < 0 || swr_init(resampler.get()) < 0) return false;
    resampler_ = std::move(resampler);
    resamplerFormat_ = frame.format;
    resamplerRate_ = frame.sample_rate;
    return true;
  }

  OutputFormat format_;
  // Declared in the order they depend on each other, so they go in reverse.
  std::unique_ptr<FfmpegInput> input_;
  ffmpeg::FormatContext container_;
  ffmpeg::CodecContext codec_;
  int streamIndex_;
  ffmpeg::Packet packet_;
  ffmpeg::Frame frame_;
  bool inLeadIn_;
  double leadInSkipped_ = 0.0;
  bool framePending_ = false;
  // Samples at the pending frame's start that are not played.
  int frameStart_ = 0;
  std::array<const std::uint8_t*, kMostChannels> frameInput_{};
  int soundlessPackets_ = 0;
  bool draining_ = false;
  bool inputOver_ = false;
  bool finished_ = false;

  ffmpeg::Resampler resampler_;
  int resamplerFormat_ = -1;
  int resamplerRate_ = 0;
  ffmpeg::ChannelLayout resamplerLayout_;
  bool retiring_ = false;
};

}  // namespace

namespace {

std::unique_ptr<SoundSource> decode(std::unique_ptr<FfmpegInput> input, OutputFormat format) {
  if (!input) return nullptr;

  // No file name reaches FFmpeg, so the format is told by the content alone: a
  // name ending in .mp3 cannot talk the probe into reading text as audio.
  AVFormatContext* rawContainer = avformat_alloc_context();
  if (!rawContainer) return nullptr;
  rawContainer->pb = input->io();
  rawContainer->flags |= AVFMT_FLAG_CUSTOM_IO;
  rawContainer->probesize = kProbeBytes;
  if (avformat_open_input(&rawContainer, "", nullptr, nullptr) < 0) return nullptr;  // freed
  ffmpeg::FormatContext container(rawContainer);
  // The analysis stops at its probe size between packets; the limit catches a
  // parser that would gather one packet from a long run of junk.
  input->allowMore(2 * kProbeBytes);
  if (avformat_find_stream_info(container.get(), nullptr) < 0) return nullptr;

  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(container.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return nullptr;
  const AVCodecParameters& parameters = *container->streams[stream]->codecpar;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
  const bool lossy = descriptor && (descriptor->props & AV_CODEC_PROP_LOSSY) != 0;
  if (parameters.sample_rate != 0 && !plausibleRate(parameters.sample_rate)) return nullptr;
  // Packets of other streams (cover art, video) would only count as soundless input.
  for (unsigned i = 0; i < container->nb_streams; ++i) {
    if (static_cast<int>(i) != stream) container->streams[i]->discard = AVDISCARD_ALL;
  }
  ffmpeg::CodecContext codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), &parameters) < 0 ||
      avcodec_open2(codec.get(), decoder, nullptr) < 0) {
    return nullptr;
  }
  ffmpeg::Packet packet(av_packet_alloc());
  ffmpeg::Frame frame(av_frame_alloc());
  if (!packet || !frame) return nullptr;

  input->allowMore(kSoundlessBytes);
  return std::make_unique<FfmpegSound>(format, std::move(input), std::move(container),
                                       std::move(codec), stream, std::move(packet),
                                       std::move(frame), lossy);
}

bool usable(OutputFormat format) {
  // Process-wide, but the decoder is FFmpeg's only user here.
  static const bool allocationCapped = (av_max_alloc(kLargestAllocation), true);
  (void)allocationCapped;
  return format.channels >= 1 && format.channels <= kMostChannels && format.sampleRate > 0;
}

}  // namespace

std::unique_ptr<SoundSource> openFfmpegSound(const fs::path& path, OutputFormat format) {
  if (!usable(format)) return nullptr;
  return decode(FfmpegInput::open(path, kOpeningBytes), format);
}

std::unique_ptr<SoundSource> openPlayedSound(const PlayCommand& play, OutputFormat format) {
  if (!usable(format)) return nullptr;
  return decode(play.contents ? FfmpegInput::fromContents(play.contents, kOpeningBytes)
                              : FfmpegInput::open(play.file, kOpeningBytes),
                format);
}

std::shared_ptr<const std::string> readSoundFile(const fs::path& path) {
  return readWholeFile(path, kLargestReadWhole);
}

}  // namespace bonko
