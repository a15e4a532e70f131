#include "audio/pulse_capture_linux.h"

#include <pulse/rtclock.h>

#include <span>

#include "audio/microphone_watch.h"
#include "platform/linux/pulse/pulse_loop_lock.h"

namespace bonko {
namespace {

// Each step of opening answers within milliseconds from a healthy server; one that
// accepts the connection and then hangs must not keep slap detection from being
// switched off.
constexpr pa_usec_t kOpenTimeout = 5 * PA_USEC_PER_SEC;
// A clap is only heard once the fragment holding it arrives, so a fragment delays
// the clap's sound by up to its length, half of it on average, and each fragment
// costs the capture thread a wake-up or two. On a source that delivers on a timer,
// as sound cards do: 100 ms fragments added 50 ms on average for 0.1 % of a core,
// 20 ms ones cost 0.6 %; 40 ms add 20 ms for 0.25 % (0.45 % on a busy machine).
constexpr pa_usec_t kFragment = 40 * PA_USEC_PER_MSEC;

struct SourceFormat {
  pa_threaded_mainloop* loop = nullptr;
  bool answered = false;
  std::optional<pa_sample_spec> spec;
  pa_channel_map channels{};
};

void onSourceInfo(pa_context* /*context*/, const pa_source_info* info, int last, void* format) {
  auto& answer = *static_cast<SourceFormat*>(format);
  if (last == 0 && info) {
    answer.spec = info->sample_spec;
    answer.channels = info->channel_map;
  } else {
    // The end of the list, or an error such as no default source.
    answer.answered = true;
    pa_threaded_mainloop_signal(answer.loop, 0);
  }
}

}  // namespace

void PulseCapture::LoopStopper::operator()(pa_threaded_mainloop* loop) const {
  pa_threaded_mainloop_stop(loop);
  pa_threaded_mainloop_free(loop);
}

void PulseCapture::ContextCloser::operator()(pa_context* context) const {
  pa_context_set_state_callback(context, nullptr, nullptr);
  pa_context_disconnect(context);
  pa_context_unref(context);
}

void PulseCapture::StreamCloser::operator()(pa_stream* stream) const {
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa_stream_disconnect(stream);
  pa_stream_unref(stream);
}

std::unique_ptr<PulseCapture> PulseCapture::open(CaptureHandler onBuffer) {
  std::unique_ptr<PulseCapture> capture(new PulseCapture(std::move(onBuffer)));
  capture->loop_.reset(pa_threaded_mainloop_new());
  if (!capture->loop_) return nullptr;
  pa_threaded_mainloop_set_name(capture->loop_.get(), "mic-capture");
  if (pa_threaded_mainloop_start(capture->loop_.get()) < 0) return nullptr;
  {
    const LoopLock lock(capture->loop_.get());
    if (!capture->connect()) return nullptr;
    // Whatever went wrong on the way in is no failure of the running capture.
    const std::lock_guard guard(capture->failureLock_);
    capture->failure_.reset();
  }
  return capture;
}

PulseCapture::~PulseCapture() {
  if (!loop_) return;
  {
    const LoopLock lock(loop_.get());
    stream_.reset();
    context_.reset();
  }
  // The loop's thread ends here, before any member it could reach goes.
  loop_.reset();
}

template <class Done>
bool PulseCapture::waitUntil(Done done) {
  for (;;) {
    if (done()) return true;
    if (pastDeadline_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_.get()))) return false;
    pa_threaded_mainloop_wait(loop_.get());
  }
}

bool PulseCapture::connect() {
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_.get());
  context_.reset(pa_context_new(api, "Bonko"));
  if (!context_) return false;
  pa_context_set_state_callback(context_.get(), &PulseCapture::onContextState, this);
  pa_time_event* deadline = pa_context_rttime_new(context_.get(), pa_rtclock_now() + kOpenTimeout,
                                                  &PulseCapture::onDeadline, this);
  if (!deadline) return false;
  const std::unique_ptr<pa_time_event, void (*)(pa_time_event*)> deadlineHolder(deadline,
                                                                                api->time_free);

  // Never spawn a server: while the user's own restarts it would race it, and one
  // started from here would have none of the user's devices.
  if (pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return false;
  }
  if (!waitUntil([&] { return pa_context_get_state(context_.get()) == PA_CONTEXT_READY; })) {
    return false;
  }

  SourceFormat format;
  format.loop = loop_.get();
  pa_operation* query = pa_context_get_source_info_by_name(context_.get(), "@DEFAULT_SOURCE@",
                                                           &onSourceInfo, &format);
  if (!query) return false;
  const bool answered = waitUntil([&] { return format.answered; });
  if (!answered) {
    // The callback must not run into `format` once this frame is gone.
    pa_operation_cancel(query);
  }
  pa_operation_unref(query);
  if (!answered || !format.spec) return false;

  pa_sample_spec spec = *format.spec;
  spec.format = PA_SAMPLE_FLOAT32NE;
  if (!startStream(spec, format.channels)) return false;
  return waitUntil([&] {
           const pa_stream_state_t state = pa_stream_get_state(stream_.get());
           return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
         }) &&
         pa_stream_get_state(stream_.get()) == PA_STREAM_READY;
}

bool PulseCapture::startStream(const pa_sample_spec& spec, const pa_channel_map& channels) {
  if (!pa_sample_spec_valid(&spec) || !pa_channel_map_compatible(&channels, &spec)) return false;
  stream_.reset(pa_stream_new(context_.get(), "Slap detection", &spec, &channels));
  if (!stream_) return false;
  pa_stream_set_state_callback(stream_.get(), &PulseCapture::onStreamState, this);
  pa_stream_set_read_callback(stream_.get(), &PulseCapture::onRead, this);

  pa_buffer_attr buffering{};
  buffering.maxlength = static_cast<std::uint32_t>(-1);
  buffering.tlength = static_cast<std::uint32_t>(-1);
  buffering.prebuf = static_cast<std::uint32_t>(-1);
  buffering.minreq = static_cast<std::uint32_t>(-1);
  buffering.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragment, &spec));
  // A null device: the default source, followed when the user picks another one.
  // ADJUST_LATENCY lets the source itself run with fragments this size, so the
  // server wakes no more often than the program.
  return pa_stream_connect_record(stream_.get(), nullptr, &buffering, PA_STREAM_ADJUST_LATENCY) ==
         0;
}

std::optional<std::string> PulseCapture::failure() const {
  const std::lock_guard guard(failureLock_);
  return failure_;
}

void PulseCapture::fail(const char* description) {
  const std::lock_guard guard(failureLock_);
  if (!failure_) failure_ = description ? description : "Input stream stopped";
}

void PulseCapture::onContextState(pa_context* context, void* self) {
  auto& capture = *static_cast<PulseCapture*>(self);
  if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
    capture.fail(pa_strerror(pa_context_errno(context)));
  }
  pa_threaded_mainloop_signal(capture.loop_.get(), 0);
}

void PulseCapture::onStreamState(pa_stream* stream, void* self) {
  auto& capture = *static_cast<PulseCapture*>(self);
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
    capture.fail(pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
  }
  pa_threaded_mainloop_signal(capture.loop_.get(), 0);
}

void PulseCapture::onDeadline(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                              const struct timeval* /*tv*/, void* self) {
  auto& capture = *static_cast<PulseCapture*>(self);
  capture.pastDeadline_ = true;
  pa_threaded_mainloop_signal(capture.loop_.get(), 0);
}

void PulseCapture::onRead(pa_stream* stream, std::size_t /*bytes*/, void* self) {
  auto& capture = *static_cast<PulseCapture*>(self);
  for (;;) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
    // No data with a length is a hole the server skipped: there is nothing to look at.
    if (data) {
      const std::span<const float> samples(static_cast<const float*>(data), bytes / sizeof(float));
      if (carriesSound(samples)) capture.soundBuffers_.fetch_add(1, std::memory_order_relaxed);
      capture.onBuffer_(samples);
    }
    pa_stream_drop(stream);
  }
}

// PulseAudio's own protocol, which PipeWire's pulse server speaks as well: the
// server hands over whole fragments and nothing at all while the source is silent
// at the pipe, where ALSA's compatibility layer would poll.
std::unique_ptr<MicrophoneCapture> openMicrophone(CaptureHandler onBuffer) {
  return PulseCapture::open(std::move(onBuffer));
}

}  // namespace bonko
