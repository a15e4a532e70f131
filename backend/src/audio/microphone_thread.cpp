#include "audio/microphone_thread.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "audio/microphone_slap_handler.h"
#include "audio/microphone_stream.h"
#include "audio/microphone_watch.h"
#include "core/device_throttle.h"

namespace bonko {
namespace {

constexpr auto kWakeEvery = std::chrono::milliseconds(100);
// A working microphone delivers sound (its noise floor at least) every few tens of
// milliseconds; two seconds without any is no scheduling hiccup.
constexpr auto kStallAfter = std::chrono::seconds(2);

void reportMicError(const std::string& description) {
  std::fprintf(stderr, "Mic stream error: %s\n", description.c_str());
  std::fflush(stderr);
}

}  // namespace

void runMicrophoneThread(AppHandle app) {
  // No microphone, or none that opens: no slap detection in this run, silently.
  std::unique_ptr<MicrophoneStream> microphone = MicrophoneStream::open(
      [app](std::span<const float> samples) { handleCapturedBuffer(app, samples); });
  if (!microphone) return;
  // A stream that does not start is held all the same and never watched: there is
  // no capture to lose.
  const bool started = !microphone->start().has_value();

  MicrophoneWatch watch(kStallAfter);
  const MonotonicClock clock = steadyClock();
  for (;;) {
    std::this_thread::sleep_for(kWakeEvery);
    if (!started) continue;
    const std::optional<std::string> failure = microphone->failure();
    const std::optional<MicrophoneProblem> problem =
        watch.observe(!failure, microphone->soundBuffers(), clock());
    if (!problem) continue;
    if (*problem == MicrophoneProblem::Stopped) {
      reportMicError(*failure);
    } else {
      reportMicError("no audio from the input device for " + std::to_string(kStallAfter.count()) +
                     " s");
    }
  }
}

}  // namespace bonko
