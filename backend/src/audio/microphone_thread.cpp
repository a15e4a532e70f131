#include "audio/microphone_thread.h"

#include <chrono>
#include <thread>

#include "audio/microphone_capture.h"
#include "audio/microphone_keeper.h"
#include "audio/microphone_slap_handler.h"
#include "core/device_throttle.h"

namespace bonko {
namespace {

constexpr MicrophoneTimings kTimings{
    // Only while capture is open: two cheap looks a second at two counters. A lost
    // stream is then noticed within half a second, a stalled one (below) within
    // two and a half; more looks would only wake the processor more often.
    .watchEvery = std::chrono::milliseconds(500),
    // A sound server that went away (a restart after a suspend, a Bluetooth switch)
    // is usually back within a second or two; a refused connection costs next to
    // nothing, so trying once a second finds it soon without being noticed.
    .retryAfter = std::chrono::seconds(1),
    // A working microphone delivers sound (its noise floor at least) every few tens
    // of milliseconds; two seconds without any is no scheduling hiccup.
    .stallAfter = std::chrono::seconds(2),
};

}  // namespace

void runMicrophoneThread(AppHandle app, std::function<void(const std::string& line)> printError) {
  const FeatureState& features = app.features();
  MicrophoneKeeper keeper(
      [app] {
        return openMicrophone(
            [app](std::span<const float> samples) { handleCapturedBuffer(app, samples); });
      },
      kTimings);
  const MonotonicClock clock = steadyClock();
  for (;;) {
    const bool detectionOn = features.micEnabled();
    MicrophoneStep step;
    try {
      step = keeper.step(detectionOn, clock());
    } catch (const std::exception&) {
      // Out of memory while opening: treated like a microphone that did not open.
      step.wakeAt = clock() + kTimings.retryAfter;
    }
    if (step.report) printError("Mic stream error: " + *step.report);
    if (step.wakeAt) {
      std::this_thread::sleep_for(*step.wakeAt - clock());
    } else {
      // Detection off and nothing open: no timer at all until the page switches it.
      features.waitForMicEnabledChange(detectionOn);
    }
  }
}

}  // namespace bonko
