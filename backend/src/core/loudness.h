#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bonko {

// A sound's integrated loudness (BS.1770, in LUFS; minus infinity for one that is
// silent throughout) and its true peak (linear, 1 is full scale), as measured
// from what the playback engine would hand to a stereo output.
struct Loudness {
  double lufs = 0.0;
  double truePeak = 0.0;
};

// Headroom left for the converters and encoders downstream of us: the loudest
// true peak a gain may bring a sound to.
inline constexpr double kTruePeakCeilingDb = -1.0;

// The level every sound is brought to: the reference sound's (the default one) as
// it plays itself, lowered where its own peak would otherwise pass the ceiling.
// Nullopt for a reference that is silent.
std::optional<double> targetLufs(const Loudness& reference);

// The most a sound is raised. A measurement gates away what is below -70 LUFS, so
// no sound measured here needs as much; only a record made up elsewhere could ask.
inline constexpr double kMostGainDb = 60.0;

// What a measurement can say: a loudness between the gate (-70 LUFS, give or take
// the rounding of the blocks' mean) and a little above a full-scale square wave
// (+3 LUFS), or silence, with a true peak no decoder reaches far beyond full
// scale. Anything else came from a damaged or hand-made record, and trusting it
// could bring a nag down to nothing.
inline constexpr double kQuietestLufs = -71.0;
inline constexpr double kLoudestLufs = 10.0;
inline constexpr double kHighestTruePeak = 10.0;  // +20 dBTP
bool measurable(const Loudness& sound);

// The factor that brings `sound` to `target` LUFS, never letting its true peak
// pass the ceiling; 1 for a silent sound (nothing to bring anywhere) and for one
// or a target that no measurement gives.
float evenGain(const Loudness& sound, double target);

// What tells a file from the same file changed: its size and modification time
// (in the file clock's own ticks).
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};

// One file's measurement as the records keep it; `file` is the full path in UTF-8.
struct LoudnessRecord {
  std::string file;
  FileStamp stamp;
  Loudness loudness;
};

// The most files the records keep: far beyond any real library, and a bound on the
// file's size (about 100 bytes a line) however many files come and go.
inline constexpr std::size_t kMostLoudnessRecords = 4096;

// The records as their file holds them: a first line with the format's name, one
// line per file (size, time, loudness, peak, then the path to the line's end), a
// last line with the count, so a file cut short reads as damaged.
std::string loudnessRecordsText(const std::vector<LoudnessRecord>& records);

// Nullopt when the text is not one that `loudnessRecordsText` writes, whole.
std::optional<std::vector<LoudnessRecord>> parseLoudnessRecords(std::string_view text);

// Whether a path can be kept on a line of its own.
bool recordablePath(std::string_view file);

}  // namespace bonko
