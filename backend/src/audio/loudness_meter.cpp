/*
 * Decodes a sound block by block into a loudness meter and turns the result into an outcome with
 * integrated loudness and true peak. The decoder, the meter and one reused sample buffer live only
 * for the call, and every early exit returns empty figures. Apart from that, a file's size and
 * modification time are packed into a stamp.
 */
#include "audio/loudness_meter.h"

#include <ebur128.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

#include "audio/ffmpeg_sound.h"

namespace bonko {
namespace {

constexpr OutputFormat kMeasuredFormat{48000, 2};
// A tenth of a second per read, as the playback engine reads.
constexpr std::size_t kFramesPerRead = 4800;
// The measurement gates in blocks of 0.4 s; a shorter sound (a click, a short
// "boing") counts as followed by silence up to one block, rather than as no sound.
constexpr std::size_t kShortestMeasuredFrames = 19200;

struct StateDeleter {
  // ebur128_destroy wants the pointer's address because it nulls it; here that is only the
  // parameter's copy.
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using MeterState = std::unique_ptr<ebur128_state, StateDeleter>;

}  // namespace

LoudnessMeasured measureLoudness(const PlayCommand& sound,
                                 const LoudnessBook::MeasureLimit& limit) {
  using Outcome = LoudnessMeasured::Outcome;
  auto source = openPlayedSound(sound, kMeasuredFormat);
  if (!source) return {Outcome::Undecodable, {}};
  // The histogram keeps the memory fixed however long the sound.
  MeterState meter(ebur128_init(static_cast<unsigned>(kMeasuredFormat.channels),
                                static_cast<unsigned long>(kMeasuredFormat.sampleRate),
                                EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM));
  if (!meter) return {Outcome::Undecodable, {}};

  const auto channels = static_cast<std::size_t>(kMeasuredFormat.channels);
  // Negative means no limit. A limit of 2.5 s gives 120000 frames, and a sound of exactly that
  // length still passes.
  const double mostFrames =
      limit.mostSeconds ? *limit.mostSeconds * kMeasuredFormat.sampleRate : -1.0;
  std::vector<float> samples(kFramesPerRead * channels);
  std::size_t frames = 0;
  for (;;) {
    // Asked before each read, so a stop takes effect after at most one more block.
    if (limit.stopped && limit.stopped()) return {Outcome::Stopped, {}};
    const SoundRead got = source->read(samples);
    if (got.frames > 0 &&
        ebur128_add_frames_float(meter.get(), samples.data(), got.frames) != EBUR128_SUCCESS) {
      return {Outcome::Undecodable, {}};
    }
    frames += got.frames;
    if (mostFrames >= 0.0 && static_cast<double>(frames) > mostFrames)
      return {Outcome::TooLong, {}};
    // Only this flag ends the sound: a read may return no frames merely because it used up its
    // steps.
    if (got.finished) break;
  }
  if (frames == 0) return {Outcome::Undecodable, {}};
  // With 12000 frames, 7200 are missing and go in as 4800 and then 2400 frames of zeros.
  if (frames < kShortestMeasuredFrames) {
    std::fill(samples.begin(), samples.end(), 0.0F);
    std::size_t missing = kShortestMeasuredFrames - frames;
    while (missing > 0) {
      const std::size_t now = std::min(missing, kFramesPerRead);
      ebur128_add_frames_float(meter.get(), samples.data(), now);
      missing -= now;
    }
  }

  Loudness loudness;
  if (ebur128_loudness_global(meter.get(), &loudness.lufs) != EBUR128_SUCCESS) {
    return {Outcome::Undecodable, {}};
  }
  // The meter keeps a peak per channel, as linear amplitude; the loudest channel counts.
  for (unsigned channel = 0; channel < channels; ++channel) {
    double peak = 0.0;
    if (ebur128_true_peak(meter.get(), channel, &peak) != EBUR128_SUCCESS) {
      return {Outcome::Undecodable, {}};
    }
    loudness.truePeak = std::max(loudness.truePeak, peak);
  }
  return {Outcome::Measured, loudness};
}

std::optional<FileStamp> fileStampOf(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error) return std::nullopt;
  const auto modified = std::filesystem::last_write_time(file, error);
  if (error) return std::nullopt;
  // The time is a raw tick count of the file clock, whose epoch and unit depend on the platform,
  // so it serves for comparing stamps, not as a date.
  return FileStamp{static_cast<std::uint64_t>(size),
                   static_cast<std::int64_t>(modified.time_since_epoch().count())};
}

}  // namespace bonko
