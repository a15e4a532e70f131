#include "audio/pulse_output_linux.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>
#include <pulse/volume.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/linux/pulse/pulse_loop_lock.h"

namespace bonko {
namespace {

constexpr int kMaxChannels = 2;
// How long the server may take to answer a connection or a new stream before the
// sound is given up: a hung server must not hold up the commands behind it.
constexpr pa_usec_t kAnswerTimeout = 2 * PA_USEC_PER_SEC;

// The server's buffer for a stream. It asks for more only once `minreq` has been
// played, and sets the sink's own latency to about tlength - 2 * minreq: a long
// refill step keeps a quarter of a second or more in the server between two
// writes while the sink, and so a stop, stays quick.
constexpr double kSinkLatencySeconds = 0.025;
constexpr double kRefillStepSeconds = 0.2;

void signalLoop(void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

void onStreamState(pa_stream* /*stream*/, void* loop) { signalLoop(loop); }

// The server has played the sound out: the stream has nothing left to do.
void onDrained(pa_stream* stream, int success, void* /*unused*/) {
  if (success) pa_stream_disconnect(stream);
}

bool settled(pa_context_state_t state) {
  return !PA_CONTEXT_IS_GOOD(state) || state == PA_CONTEXT_READY;
}
bool settled(pa_stream_state_t state) {
  return !PA_STREAM_IS_GOOD(state) || state == PA_STREAM_READY;
}

struct ProplistFree {
  void operator()(pa_proplist* list) const { pa_proplist_free(list); }
};
using Proplist = std::unique_ptr<pa_proplist, ProplistFree>;

// What the desktop's mixer shows for Bonko's streams: its name and icon.
Proplist applicationProperties() {
  Proplist list(pa_proplist_new());
  if (!list) return list;
  pa_proplist_sets(list.get(), PA_PROP_APPLICATION_NAME, "Bonko");
  pa_proplist_sets(list.get(), PA_PROP_APPLICATION_ID, "app.bonko.Bonko");
  pa_proplist_sets(list.get(), PA_PROP_APPLICATION_ICON_NAME, "app.bonko.Bonko");
  return list;
}

pa_cvolume streamVolume(const OutputSettings& settings, uint8_t channels) {
  pa_cvolume volume;
  pa_cvolume_set(&volume, channels, pa_sw_volume_from_linear(settings.gain()));
  return volume;
}

uint32_t bytesFor(double seconds, const pa_sample_spec& spec) {
  return static_cast<uint32_t>(
      pa_usec_to_bytes(static_cast<pa_usec_t>(seconds * PA_USEC_PER_SEC), &spec));
}

}  // namespace

void PulseOutput::LoopFree::operator()(pa_threaded_mainloop* loop) const {
  pa_threaded_mainloop_stop(loop);
  pa_threaded_mainloop_free(loop);
}

void PulseOutput::ContextFree::operator()(pa_context* context) const {
  // A connection being replaced says nothing more about the server.
  pa_context_set_state_callback(context, nullptr, nullptr);
  pa_context_set_subscribe_callback(context, nullptr, nullptr);
  pa_context_disconnect(context);
  pa_context_unref(context);
}

void PulseOutput::StreamFree::operator()(pa_stream* stream) const {
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
  pa_stream_unref(stream);
}

PulseOutput::~PulseOutput() {
  // The loop thread stops first; the stream and the context then go without it.
  if (loop_) pa_threaded_mainloop_stop(loop_.get());
}

OpenedOutput PulseOutput::connect(DevicesChanged devicesChanged) {
  auto output = std::unique_ptr<PulseOutput>(new PulseOutput());
  output->devicesChanged_ = std::move(devicesChanged);
  output->loop_.reset(pa_threaded_mainloop_new());
  if (!output->loop_) return {nullptr, "cannot create the sound server's event loop"};
  pa_threaded_mainloop_set_name(output->loop_.get(), "bonko-pulse");
  if (pa_threaded_mainloop_start(output->loop_.get()) < 0)
    return {nullptr, "cannot start the sound server's event loop"};

  LoopLock lock(output->loop_.get());
  if (std::string error = output->connectLocked(); !error.empty()) return {nullptr, error};

  // The server's own rate, so that it has no resampling of its own to do.
  struct Answer {
    pa_threaded_mainloop* loop;
    pa_sample_spec spec{};
    bool done = false;
  } answer{output->loop_.get()};
  pa_operation* query = pa_context_get_server_info(
      output->context_.get(),
      [](pa_context* /*context*/, const pa_server_info* info, void* data) {
        auto& reply = *static_cast<Answer*>(data);
        if (info) reply.spec = info->sample_spec;
        reply.done = true;
        signalLoop(reply.loop);
      },
      &answer);
  const bool answered = query && output->waitLocked([&] { return answer.done; });
  if (query) {
    // A late answer must not land in `answer` once it is gone.
    if (!answered) pa_operation_cancel(query);
    pa_operation_unref(query);
  }
  if (!answered || !pa_sample_spec_valid(&answer.spec)) {
    return {nullptr, "the sound server did not describe its output"};
  }
  output->format_ = {static_cast<int>(answer.spec.rate),
                     std::min<int>(answer.spec.channels, kMaxChannels)};
  return {std::move(output), {}};
}

template <typename Done>
bool PulseOutput::waitLocked(Done done) {
  struct Timer {
    pa_threaded_mainloop* loop;
    bool expired = false;
  } timer{loop_.get()};
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_.get());
  timeval at{};
  pa_timeval_add(pa_gettimeofday(&at), kAnswerTimeout);
  pa_time_event* event = api->time_new(
      api, &at,
      [](pa_mainloop_api* /*api*/, pa_time_event* /*event*/, const timeval* /*now*/, void* data) {
        auto& expiring = *static_cast<Timer*>(data);
        expiring.expired = true;
        signalLoop(expiring.loop);
      },
      &timer);
  while (!done() && !timer.expired) pa_threaded_mainloop_wait(loop_.get());
  api->time_free(event);
  return done();
}

void PulseOutput::onContextState(pa_context* context, void* self) {
  auto& output = *static_cast<PulseOutput*>(self);
  // A server that went away has no sinks until a new connection lists them.
  if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) output.publishLocked({});
  signalLoop(output.loop_.get());
}

void PulseOutput::publishLocked(std::vector<OutputDevice> present) {
  if (present == sinks_) return;
  sinks_ = std::move(present);
  if (devicesChanged_) devicesChanged_(sinks_);
}

void PulseOutput::listSinksLocked() {
  pa_operation* query = pa_context_get_sink_info_list(
      context_.get(),
      [](pa_context* /*context*/, const pa_sink_info* info, int eol, void* self) {
        auto& output = *static_cast<PulseOutput*>(self);
        if (info) {
          output.listing_.push_back(
              {info->name, info->description ? info->description : info->name});
          return;
        }
        // The end of the list, or a failed query (eol < 0), which lists nothing new.
        if (eol > 0) output.publishLocked(std::exchange(output.listing_, {}));
        output.listing_.clear();
        ++output.listed_;
        signalLoop(output.loop_.get());
      },
      this);
  if (query) pa_operation_unref(query);
}

std::string PulseOutput::connectLocked() {
  stream_.reset();
  const Proplist properties = applicationProperties();
  context_.reset(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_.get()), "Bonko",
                                              properties.get()));
  if (!context_) return "cannot create a sound server connection";
  pa_context_set_state_callback(context_.get(), onContextState, this);
  // Never start a server of our own: the user's may be restarting.
  if (pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    std::string error = pa_strerror(pa_context_errno(context_.get()));
    context_.reset();
    publishLocked({});
    return error;
  }
  waitLocked([&] { return settled(pa_context_get_state(context_.get())); });
  if (pa_context_get_state(context_.get()) == PA_CONTEXT_READY) {
    pa_context_set_subscribe_callback(
        context_.get(),
        [](pa_context* /*context*/, pa_subscription_event_type_t /*event*/, uint32_t /*index*/,
           void* self) { static_cast<PulseOutput*>(self)->listSinksLocked(); },
        this);
    if (pa_operation* subscribe =
            pa_context_subscribe(context_.get(), PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr)) {
      pa_operation_unref(subscribe);
    }
    // The first sound after a connection must already know whether its sink is there.
    const int before = listed_;
    listSinksLocked();
    waitLocked([&] { return listed_ != before; });
    return {};
  }
  std::string error = PA_CONTEXT_IS_GOOD(pa_context_get_state(context_.get()))
                          ? "the sound server did not answer"
                          : pa_strerror(pa_context_errno(context_.get()));
  context_.reset();
  publishLocked({});
  return error;
}

std::string PulseOutput::begin(const std::string& title) {
  LoopLock lock(loop_.get());
  stream_.reset();
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(format_.sampleRate),
                            static_cast<uint8_t>(format_.channels)};
  const uint32_t minreq = bytesFor(kRefillStepSeconds, spec);
  const pa_buffer_attr buffer{.maxlength = static_cast<uint32_t>(-1),
                              .tlength = 2 * minreq + bytesFor(kSinkLatencySeconds, spec),
                              // Sound starts with the first frame: a decoder's
                              // first samples may be few, and near silent.
                              .prebuf = static_cast<uint32_t>(pa_frame_size(&spec)),
                              .minreq = minreq,
                              .fragsize = static_cast<uint32_t>(-1)};
  std::string error;
  // A connection that looks ready may belong to a server that has just gone
  // away; the second attempt then starts from a fresh one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!context_ || pa_context_get_state(context_.get()) != PA_CONTEXT_READY) {
      error = connectLocked();
      if (!error.empty()) return error;
    }
    // The stream's name is its media name: the sound, as the mixer lists it.
    stream_.reset(
        pa_stream_new(context_.get(), title.empty() ? "Bonko" : title.c_str(), &spec, nullptr));
    if (!stream_) return pa_strerror(pa_context_errno(context_.get()));
    pa_stream_set_state_callback(stream_.get(), onStreamState, loop_.get());
    // The chosen sink while the server lists it; otherwise no device, which is the
    // server's default sink as it is now.
    const std::string device = deviceInUse(settings_, sinks_);
    const pa_cvolume volume = streamVolume(settings_, spec.channels);
    if (pa_stream_connect_playback(stream_.get(), device.empty() ? nullptr : device.c_str(),
                                   &buffer, PA_STREAM_NOFLAGS, &volume, nullptr) == 0) {
      waitLocked([&] { return settled(pa_stream_get_state(stream_.get())); });
      if (pa_stream_get_state(stream_.get()) == PA_STREAM_READY) return {};
    }
    error = pa_strerror(pa_context_errno(context_.get()));
    stream_.reset();
  }
  return error;
}

std::size_t PulseOutput::write(std::span<const float> samples) {
  LoopLock lock(loop_.get());
  if (!stream_ || pa_stream_get_state(stream_.get()) != PA_STREAM_READY) return 0;
  const std::size_t writable = pa_stream_writable_size(stream_.get());
  if (writable == static_cast<std::size_t>(-1)) return 0;
  const auto channels = static_cast<std::size_t>(format_.channels);
  const std::size_t frameBytes = channels * sizeof(float);
  const std::size_t frames = std::min(samples.size() / channels, writable / frameBytes);
  if (frames == 0) return 0;
  if (pa_stream_write(stream_.get(), samples.data(), frames * frameBytes, nullptr, 0,
                      PA_SEEK_RELATIVE) < 0) {
    return 0;
  }
  return frames;
}

// The stream sounds from its first written frame on; there is nothing to start.
void PulseOutput::start() {}

void PulseOutput::finish() {
  LoopLock lock(loop_.get());
  if (!stream_ || pa_stream_get_state(stream_.get()) != PA_STREAM_READY) return;
  if (pa_operation* drain = pa_stream_drain(stream_.get(), onDrained, nullptr)) {
    pa_operation_unref(drain);
  }
}

void PulseOutput::stop() {
  LoopLock lock(loop_.get());
  // Taking the stream off the sink silences it at once, whatever it still held.
  stream_.reset();
}

void PulseOutput::choose(const OutputSettings& settings) {
  LoopLock lock(loop_.get());
  settings_ = settings;
  applyVolumeLocked();
}

void PulseOutput::applyVolumeLocked() {
  if (!stream_ || pa_stream_get_state(stream_.get()) != PA_STREAM_READY) return;
  const pa_cvolume volume = streamVolume(settings_, static_cast<uint8_t>(format_.channels));
  if (pa_operation* set = pa_context_set_sink_input_volume(
          context_.get(), pa_stream_get_index(stream_.get()), &volume, nullptr, nullptr)) {
    pa_operation_unref(set);
  }
}

bool PulseOutput::lost() const {
  LoopLock lock(loop_.get());
  return !stream_ || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_.get()));
}

// The sound server's own client API: through ALSA's pulse plugin a stream that
// ran dry on a busy machine could stop for good in the middle of a sound, and a
// stream opened once never followed a restarted server or a new default output.
OpenedOutput openDefaultOutput(DevicesChanged devicesChanged, OutputLog /*log*/) {
  return PulseOutput::connect(std::move(devicesChanged));
}

}  // namespace bonko
