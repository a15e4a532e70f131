// The loudness records as read from the data folder, on any bytes: a text that
// reads as records is written back so that it reads as the same records again,
// with every loudness a number or minus infinity and every peak a finite number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/loudness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto records = bonko::parseLoudnessRecords(text);
  if (!records) return 0;
  if (records->size() > bonko::kMostLoudnessRecords) std::abort();
  const auto again = bonko::parseLoudnessRecords(bonko::loudnessRecordsText(*records));
  if (!again || again->size() != records->size()) std::abort();
  for (std::size_t i = 0; i < records->size(); ++i) {
    const auto& a = (*records)[i];
    const auto& b = (*again)[i];
    if (a.file != b.file || a.stamp != b.stamp || !bonko::recordablePath(a.file)) std::abort();
    if (std::isnan(a.loudness.lufs) || a.loudness.lufs == INFINITY) std::abort();
    if (!std::isfinite(a.loudness.truePeak) || a.loudness.truePeak < 0) std::abort();
    if (a.loudness.lufs != b.loudness.lufs || a.loudness.truePeak != b.loudness.truePeak) {
      std::abort();
    }
    // Whatever was read gives a gain that can be played, and heard: no record
    // brings a sound 40 dB below the level of the others.
    const float gain = bonko::evenGain(a.loudness, -16.0);
    if (!std::isfinite(gain) || gain < 0.01F) std::abort();
  }
  return 0;
}
