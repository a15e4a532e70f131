/*
 * Turns loudness measurements into playback gains, and lists of them into text and back. A gain
 * takes two steps: targetLufs picks the level from the reference sound, then evenGain works out
 * the factor that brings another sound there. Writer and parser share the header, the footer and
 * the order of the four numbers, so a change to one needs the same change in the other. The parser
 * takes a text whole or not at all.
 */
#include "core/loudness.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace bonko {
namespace {

constexpr std::string_view kHeader = "bonko-loudness 1";
constexpr std::string_view kFooter = "end ";

double decibelsOf(double linear) { return 20.0 * std::log10(linear); }
double linearOf(double decibels) { return std::pow(10.0, decibels / 20.0); }

// How far the peak may rise, in dB; infinite for a sound with no peak at all.
double headroomDb(const Loudness& sound) {
  // Written as a negation so that NaN lands here too. Infinity drops out of the std::min calls
  // that use this.
  if (!(sound.truePeak > 0.0)) return std::numeric_limits<double>::infinity();
  return kTruePeakCeilingDb - decibelsOf(sound.truePeak);
}

template <class Number>
bool readNumber(std::string_view& rest, Number& value) {
  // The number must fill everything up to the next space, so "12x " fails, as does a value too
  // large for its type. The space is consumed with it, so what remains after the last number is
  // the path, which may hold spaces itself.
  const auto space = rest.find(' ');
  if (space == std::string_view::npos || space == 0) return false;
  const char* end = rest.data() + space;
  const auto [at, error] = std::from_chars(rest.data(), end, value);
  if (error != std::errc() || at != end) return false;
  rest.remove_prefix(space + 1);
  return true;
}

template <class Number>
void writeNumber(std::string& out, Number value) {
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // records survive the round trip exactly. Silence is written as "-inf", which from_chars
  // accepts.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error == std::errc()) out.append(buffer, end);
  out += ' ';
}

std::optional<LoudnessRecord> parseLine(std::string_view line) {
  LoudnessRecord record;
  if (!readNumber(line, record.stamp.size) || !readNumber(line, record.stamp.modified) ||
      !readNumber(line, record.loudness.lufs) || !readNumber(line, record.loudness.truePeak)) {
    return std::nullopt;
  }
  // from_chars also accepts "nan" and "inf"; this check turns them away.
  if (!measurable(record.loudness)) return std::nullopt;
  if (!recordablePath(line)) return std::nullopt;
  record.file = std::string(line);
  return record;
}

}  // namespace

bool measurable(const Loudness& sound) {
  // NaN fails each of these comparisons, so it never counts as measurable.
  const bool peakPossible = sound.truePeak >= 0.0 && sound.truePeak <= kHighestTruePeak;
  const bool silent = sound.lufs == -std::numeric_limits<double>::infinity();
  return peakPossible && (silent || (sound.lufs >= kQuietestLufs && sound.lufs <= kLoudestLufs));
}

std::optional<double> targetLufs(const Loudness& reference) {
  if (!std::isfinite(reference.lufs) || !measurable(reference)) return std::nullopt;
  // A reference at -14 LUFS with peak 1.0 (0 dB) has -1 dB of headroom, so the target is -15. With
  // peak 0.5 (about -6 dB) the headroom is positive and the target stays -14.
  return reference.lufs + std::min(0.0, headroomDb(reference));
}

float evenGain(const Loudness& sound, double target) {
  const bool targetPossible = target >= kQuietestLufs && target <= kLoudestLufs;
  if (!std::isfinite(sound.lufs) || !measurable(sound) || !targetPossible ||
      !(sound.truePeak > 0.0)) {
    return 1.0F;
  }
  // The smallest of the three limits wins. A sound at -30 LUFS with peak 0.5 and a target of -14
  // asks for 16 dB but has about 5 dB of headroom, so the factor is about 1.78.
  const double gainDb = std::min({target - sound.lufs, headroomDb(sound), kMostGainDb});
  return static_cast<float>(linearOf(gainDb));
}

bool recordablePath(std::string_view file) {
  return !file.empty() && file.find_first_of("\r\n") == std::string_view::npos &&
         file.find('\0') == std::string_view::npos;
}

std::string loudnessRecordsText(const std::vector<LoudnessRecord>& records) {
  std::string out(kHeader);
  out += '\n';
  std::size_t written = 0;
  for (const auto& record : records) {
    // A line break inside a path would make the whole text unreadable, so such a record is left
    // out, and the footer counts only the lines written.
    if (!recordablePath(record.file)) continue;
    writeNumber(out, record.stamp.size);
    writeNumber(out, record.stamp.modified);
    writeNumber(out, record.loudness.lufs);
    writeNumber(out, record.loudness.truePeak);
    out += record.file;
    out += '\n';
    ++written;
  }
  out += kFooter;
  out += std::to_string(written);
  out += '\n';
  return out;
}

std::optional<std::vector<LoudnessRecord>> parseLoudnessRecords(std::string_view text) {
  std::vector<LoudnessRecord> records;
  bool first = true;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    if (first) {
      if (line != kHeader) return std::nullopt;
      first = false;
      continue;
    }
    // A record's line starts with the digits of its size, so it cannot be taken for the footer.
    if (line.starts_with(kFooter)) {
      std::size_t count = 0;
      const std::string_view digits = line.substr(kFooter.size());
      const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
      if (error != std::errc() || at != digits.data() + digits.size() || count != records.size() ||
          !text.empty()) {
        return std::nullopt;
      }
      return records;
    }
    if (records.size() >= kMostLoudnessRecords) return std::nullopt;
    auto record = parseLine(line);
    if (!record) return std::nullopt;
    records.push_back(std::move(*record));
  }
  // The text ended without a footer, or was empty.
  return std::nullopt;
}

}  // namespace bonko
