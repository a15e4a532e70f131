#include "core/slap_decision.h"

#include <cmath>

namespace bonko {

float peakAmplitude(std::span<const float> samples) noexcept {
  float peak = 0.0F;
  for (const float sample : samples) {
    // A NaN compares false, so it can never replace the running peak.
    const float magnitude = std::fabs(sample);
    if (magnitude > peak) peak = magnitude;
  }
  return peak;
}

bool isSlap(std::span<const float> samples, bool detectionOn, float threshold) noexcept {
  return detectionOn && peakAmplitude(samples) > threshold;
}

}  // namespace bonko
