#include "platform/linux/pulse/call_presence.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "platform/linux/pulse/call_streams.h"
#include "platform/linux/pulse/pulse_handles.h"
#include "platform/linux/pulse/pulse_loop_lock.h"

namespace bonko {
namespace {

using Clock = std::chrono::steady_clock;

// A server that is gone or restarting is asked again after this long, however
// often the page asks meanwhile; so is one that took the connection and never
// answered.
constexpr auto kRetryAfter = std::chrono::seconds(5);

// One connection to the sound server with its loop thread, and the record streams
// it has heard of. Everything below `recording_` belongs to the loop thread (or to
// whoever holds the loop's lock); the answer itself is an atomic, so asking never
// takes the lock.
class CallWatch {
 public:
  // Null when the loop cannot run or the connection is refused at once.
  static std::unique_ptr<CallWatch> start();
  ~CallWatch();
  CallWatch(const CallWatch&) = delete;
  CallWatch& operator=(const CallWatch&) = delete;

  bool recording() const { return recording_.load(std::memory_order_relaxed); }
  bool ready() const { return ready_.load(std::memory_order_relaxed); }
  bool broken() const { return broken_.load(std::memory_order_relaxed); }

 private:
  CallWatch() = default;

  struct Stream {
    std::uint32_t source = PA_INVALID_INDEX;
    std::uint32_t client = PA_INVALID_INDEX;
    RecordStreamFacts facts;
  };

  // Runs a callback's body; nothing may leave the loop thread, and a watch that
  // lost track of the streams is given up and made anew.
  template <class Body>
  void guarded(Body body) noexcept {
    try {
      body();
    } catch (...) {
      broken_.store(true, std::memory_order_relaxed);
      recording_.store(false, std::memory_order_relaxed);
    }
  }
  void onReady();
  void onEvent(pa_subscription_event_type_t type, std::uint32_t index);
  void heardStream(const pa_source_output_info& info);
  void heardClient(const pa_client_info& info);
  void decide();

  static void onContextState(pa_context* context, void* self);
  static void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                      void* self);
  static void onSourceInfo(pa_context* context, const pa_source_info* info, int last, void* self);
  static void onStreamInfo(pa_context* context, const pa_source_output_info* info, int last,
                           void* self);
  static void onClientInfo(pa_context* context, const pa_client_info* info, int last, void* self);

  const std::int64_t ownProcessId_ = getpid();
  std::unordered_map<std::uint32_t, bool> sourceIsMonitor_;
  std::unordered_map<std::uint32_t, Stream> streams_;
  std::atomic<bool> recording_{false};
  std::atomic<bool> ready_{false};
  std::atomic<bool> broken_{false};
  // Declared last, released first (the destructor makes that explicit): no
  // callback may outlive the members above.
  std::unique_ptr<pa_threaded_mainloop, PulseLoopStopper> loop_;
  std::unique_ptr<pa_context, PulseContextCloser> context_;
};

std::unique_ptr<CallWatch> CallWatch::start() {
  std::unique_ptr<CallWatch> watch(new CallWatch());
  watch->loop_.reset(pa_threaded_mainloop_new());
  if (!watch->loop_) return nullptr;
  pa_threaded_mainloop_set_name(watch->loop_.get(), "call-watch");
  if (pa_threaded_mainloop_start(watch->loop_.get()) < 0) return nullptr;
  bool connecting = false;
  {
    const LoopLock lock(watch->loop_.get());
    watch->context_.reset(
        pa_context_new(pa_threaded_mainloop_get_api(watch->loop_.get()), "Bonko"));
    if (watch->context_) {
      pa_context_set_state_callback(watch->context_.get(), &CallWatch::onContextState, watch.get());
      // Never spawn a server: while the user's own restarts it would race it. The
      // answer comes to the loop thread; nobody waits for it here.
      connecting =
          pa_context_connect(watch->context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    }
  }
  // Given up outside the lock: stopping the loop waits for its thread.
  if (!connecting) return nullptr;
  return watch;
}

CallWatch::~CallWatch() {
  if (!loop_) return;
  {
    const LoopLock lock(loop_.get());
    context_.reset();
  }
  loop_.reset();
}

void CallWatch::onContextState(pa_context* context, void* self) {
  auto& watch = *static_cast<CallWatch*>(self);
  watch.guarded([&] {
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
      watch.onReady();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
      watch.broken_.store(true, std::memory_order_relaxed);
      watch.recording_.store(false, std::memory_order_relaxed);
    }
  });
}

void CallWatch::onReady() {
  pa_context* context = context_.get();
  pa_context_set_subscribe_callback(context, &CallWatch::onEvent, this);
  // Subscribed before listing: a stream that comes or goes in between is then
  // heard of either way, and the server answers in the order it was asked.
  pulseForget(
      pa_context_subscribe(context,
                           static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE |
                                                               PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT),
                           nullptr, nullptr));
  pulseForget(pa_context_get_source_info_list(context, &CallWatch::onSourceInfo, this));
  pulseForget(pa_context_get_source_output_info_list(context, &CallWatch::onStreamInfo, this));
  ready_.store(true, std::memory_order_relaxed);
}

void CallWatch::onEvent(pa_context* /*context*/, pa_subscription_event_type_t type,
                        std::uint32_t index, void* self) {
  auto& watch = *static_cast<CallWatch*>(self);
  watch.guarded([&] { watch.onEvent(type, index); });
}

void CallWatch::onEvent(pa_subscription_event_type_t type, std::uint32_t index) {
  const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
  pa_context* context = context_.get();
  if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
    if (removed) {
      sourceIsMonitor_.erase(index);
      decide();
    } else {
      pulseForget(
          pa_context_get_source_info_by_index(context, index, &CallWatch::onSourceInfo, this));
    }
  } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) {
    if (removed) {
      streams_.erase(index);
      decide();
    } else {
      // Corked, uncorked, moved to another source: asked again each time.
      pulseForget(
          pa_context_get_source_output_info(context, index, &CallWatch::onStreamInfo, this));
    }
  }
}

void CallWatch::onSourceInfo(pa_context* /*context*/, const pa_source_info* info, int last,
                             void* self) {
  // The end of a list, or a source gone before the answer: nothing to learn.
  if (last != 0 || !info) return;
  auto& watch = *static_cast<CallWatch*>(self);
  watch.guarded([&] {
    watch.sourceIsMonitor_[info->index] = info->monitor_of_sink != PA_INVALID_INDEX;
    watch.decide();
  });
}

void CallWatch::onStreamInfo(pa_context* /*context*/, const pa_source_output_info* info, int last,
                             void* self) {
  if (last != 0 || !info) return;
  auto& watch = *static_cast<CallWatch*>(self);
  watch.guarded([&] { watch.heardStream(*info); });
}

void CallWatch::heardStream(const pa_source_output_info& info) {
  Stream& stream = streams_[info.index];
  stream.source = info.source;
  stream.client = info.client;
  stream.facts.corked = info.corked != 0;
  stream.facts.levelMeter = info.resample_method && std::strcmp(info.resample_method, "peaks") == 0;
  // The server copies the client's properties onto its streams; a client that
  // did not say is asked.
  if (const auto announced = pulseProcessIdIn(info.proplist)) {
    stream.facts.processId = announced;
  } else if (!stream.facts.processId && info.client != PA_INVALID_INDEX) {
    pulseForget(
        pa_context_get_client_info(context_.get(), info.client, &CallWatch::onClientInfo, this));
  }
  decide();
}

void CallWatch::onClientInfo(pa_context* /*context*/, const pa_client_info* info, int last,
                             void* self) {
  if (last != 0 || !info) return;
  auto& watch = *static_cast<CallWatch*>(self);
  watch.guarded([&] { watch.heardClient(*info); });
}

void CallWatch::heardClient(const pa_client_info& info) {
  const std::optional<std::int64_t> process = pulseProcessIdIn(info.proplist);
  if (!process) return;
  for (auto& [index, stream] : streams_) {
    if (stream.client == info.index && !stream.facts.processId) stream.facts.processId = process;
  }
  decide();
}

void CallWatch::decide() {
  bool call = false;
  for (const auto& [index, stream] : streams_) {
    RecordStreamFacts facts = stream.facts;
    if (const auto source = sourceIsMonitor_.find(stream.source);
        source != sourceIsMonitor_.end()) {
      facts.fromMonitor = source->second;
    }
    call = call || countsAsCall(facts, ownProcessId_);
  }
  recording_.store(call, std::memory_order_relaxed);
}

class PulseCallPresence final : public PresenceSource {
 public:
  PresenceSignals current(const PresenceSwitches& wanted) override {
    PresenceSignals presence;
    if (!wanted.quietDuringCalls) {
      // Nothing listens for what nobody asked about.
      watch_.reset();
      lastAttempt_.reset();
      return presence;
    }
    const Clock::time_point now = Clock::now();
    const bool overdue = lastAttempt_ && now - *lastAttempt_ >= kRetryAfter;
    if (watch_ && (watch_->broken() || (!watch_->ready() && overdue))) watch_.reset();
    if (!watch_ && (!lastAttempt_ || overdue)) {
      lastAttempt_ = now;
      watch_ = CallWatch::start();
    }
    presence.otherAppRecording = watch_ && watch_->recording();
    return presence;
  }

 private:
  std::unique_ptr<CallWatch> watch_;
  std::optional<Clock::time_point> lastAttempt_;
};

}  // namespace

std::unique_ptr<PresenceSource> makePulseCallPresenceSource() {
  return std::make_unique<PulseCallPresence>();
}

}  // namespace bonko
