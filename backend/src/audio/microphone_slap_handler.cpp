#include "audio/microphone_slap_handler.h"

#include "core/detector_playback.h"
#include "core/slap_decision.h"

namespace bonko {

void handleCapturedBuffer(const AppHandle& app, std::span<const float> samples) noexcept {
  const FeatureState& features = app.features();
  // The switch first: with detection off the sensitivity is not even read.
  const bool detectionOn = features.micEnabled();
  if (!isSlap(samples, detectionOn, detectionOn ? features.micSensitivity() : 0.0F)) return;
  // Nothing may unwind into the audio library's thread; a failed emit still lets
  // the sound follow.
  try {
    app.emitToPage("slap", "null");
  } catch (...) {
  }
  try {
    playForDetector(app, AlertCause::Slap);
  } catch (...) {
  }
}

}  // namespace bonko
