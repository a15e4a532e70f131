#pragma once

#include <span>

namespace bonko {

// The loudest sample of a captured buffer, sign ignored. Samples that are not
// numbers never win; an empty buffer (or one of only such samples) peaks at 0.0.
float peakAmplitude(std::span<const float> samples) noexcept;

// Whether one captured buffer is a slap: detection switched on and the peak
// strictly above the threshold, which is used exactly as the page sent it (a
// negative one makes every buffer a slap). Runs on the audio capture thread for
// every buffer, so it neither allocates nor locks. The switch comes first so a
// caller can skip reading the threshold when detection is off.
bool isSlap(std::span<const float> samples, bool detectionOn, float threshold) noexcept;

}  // namespace bonko
