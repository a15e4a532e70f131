#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audio/microphone_capture.h"

namespace bonko {

// A record stream on the sound server's default source through libpulse, on a
// threaded main loop of its own: 32-bit float samples at the source's own rate and
// channels (a mix-down to mono would halve a clap heard on one channel only), in
// fragments of about 40 ms: short enough that a clap's sound follows it closely,
// long enough that listening costs a fraction of a percent of a core. The stream
// is named "Slap detection" and the client "Bonko", so the server's list of
// recording clients says who listens. The stream follows the default source when
// the user changes it.
class PulseCapture final : public MicrophoneCapture {
 public:
  // Null when no server answers (it is never spawned from here), there is no
  // default source, or the stream does not come up within a few seconds.
  static std::unique_ptr<PulseCapture> open(CaptureHandler onBuffer);
  ~PulseCapture() override;
  PulseCapture(const PulseCapture&) = delete;
  PulseCapture& operator=(const PulseCapture&) = delete;

  std::optional<std::string> failure() const override;
  std::uint64_t soundBuffers() const override {
    return soundBuffers_.load(std::memory_order_relaxed);
  }

 private:
  explicit PulseCapture(CaptureHandler onBuffer) : onBuffer_(std::move(onBuffer)) {}

  // With the loop's lock held: connects, finds the default source and starts the
  // record stream, waiting on the loop for each answer.
  bool connect();
  bool startStream(const pa_sample_spec& spec, const pa_channel_map& channels);
  // Waits on the loop until `done()` holds; false when the connection failed or the
  // deadline passed first.
  template <class Done>
  bool waitUntil(Done done);
  // The first failure is the one reported: a lost server fails the stream too.
  void fail(const char* description);

  static void onContextState(pa_context* context, void* self);
  static void onStreamState(pa_stream* stream, void* self);
  static void onRead(pa_stream* stream, std::size_t bytes, void* self);
  static void onDeadline(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                         void* self);

  struct LoopStopper {
    void operator()(pa_threaded_mainloop* loop) const;
  };
  struct ContextCloser {
    void operator()(pa_context* context) const;
  };
  struct StreamCloser {
    void operator()(pa_stream* stream) const;
  };

  CaptureHandler onBuffer_;
  std::atomic<std::uint64_t> soundBuffers_{0};
  mutable std::mutex failureLock_;
  std::optional<std::string> failure_;
  // Only while opening, under the loop's lock.
  bool pastDeadline_ = false;
  // Declared last, released first (the destructor makes that explicit): no
  // callback may outlive the members above.
  std::unique_ptr<pa_threaded_mainloop, LoopStopper> loop_;
  std::unique_ptr<pa_context, ContextCloser> context_;
  std::unique_ptr<pa_stream, StreamCloser> stream_;
};

}  // namespace bonko
