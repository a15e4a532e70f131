#pragma once

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/linux/pulse/pulse_handles.h"

namespace bonko {

// The streams that record from the server's sources ("source outputs").
struct RecordStreams {
  using Device = pa_source_info;
  using Stream = pa_source_output_info;
  static constexpr auto kMask = static_cast<pa_subscription_mask_t>(
      PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
  static constexpr auto kDeviceFacility = PA_SUBSCRIPTION_EVENT_SOURCE;
  static constexpr auto kStreamFacility = PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT;
  static constexpr auto listDevices = &pa_context_get_source_info_list;
  static constexpr auto askDevice = &pa_context_get_source_info_by_index;
  static constexpr auto listStreams = &pa_context_get_source_output_info_list;
  static constexpr auto askStream = &pa_context_get_source_output_info;
};

// The streams that play to the server's sinks ("sink inputs").
struct PlaybackStreams {
  using Device = pa_sink_info;
  using Stream = pa_sink_input_info;
  static constexpr auto kMask = static_cast<pa_subscription_mask_t>(
      PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SINK_INPUT);
  static constexpr auto kDeviceFacility = PA_SUBSCRIPTION_EVENT_SINK;
  static constexpr auto kStreamFacility = PA_SUBSCRIPTION_EVENT_SINK_INPUT;
  static constexpr auto listDevices = &pa_context_get_sink_info_list;
  static constexpr auto askDevice = &pa_context_get_sink_info_by_index;
  static constexpr auto listStreams = &pa_context_get_sink_input_info_list;
  static constexpr auto askStream = &pa_context_get_sink_input_info;
};

// What a watch hears about one side's devices and streams: first all of them,
// then each change. Called on the loop thread; an exception from any of these
// loses the watch.
template <class Side>
class StreamListener {
 public:
  // Come, or changed.
  virtual void heardDevice(const typename Side::Device& info) = 0;
  virtual void deviceGone(std::uint32_t index) = 0;
  // Come, or changed: corked, uncorked, muted, moved to another device.
  virtual void heardStream(const typename Side::Stream& info) = 0;
  virtual void streamGone(std::uint32_t index) = 0;
  // The process a client said it belongs to, once asked (StreamWatch::askClient).
  virtual void heardClient(std::uint32_t client, std::int64_t process) = 0;
  // The server is gone, or the watch lost track of its streams: nothing heard
  // before holds any more. The watch is then broken for good.
  virtual void lost() noexcept = 0;

 protected:
  ~StreamListener() = default;
};

// One connection to the sound server with its loop thread, following one side's
// streams for a listener. Everything the listener holds belongs to the loop
// thread (or to whoever holds the loop's lock); whether the watch is ready or
// broken is atomic, so asking never takes the lock.
template <class Side>
class StreamWatch {
 public:
  using Device = typename Side::Device;
  using Stream = typename Side::Stream;

  // `threadName` names the loop's thread. Nothing runs before connect().
  StreamWatch(StreamListener<Side>& listener, const char* threadName)
      : listener_(listener), threadName_(threadName) {}
  ~StreamWatch() { close(); }
  StreamWatch(const StreamWatch&) = delete;
  StreamWatch& operator=(const StreamWatch&) = delete;

  // False when the loop cannot run or the connection is refused at once.
  bool connect();
  // Stops the loop: after it no callback reaches the listener. `lastUnderLock`
  // runs under the loop's lock just before the connection closes, for what the
  // listener opened on it.
  void close(const std::function<void()>& lastUnderLock = {});

  bool ready() const { return ready_.load(std::memory_order_relaxed); }
  bool broken() const { return broken_.load(std::memory_order_relaxed); }
  pa_threaded_mainloop* loop() const { return loop_.get(); }
  pa_context* context() const { return context_.get(); }

  // Asks which process a client belongs to (the listener's heardClient). Loop
  // thread, or under the loop's lock.
  void askClient(std::uint32_t client);

  // Runs a callback's body; nothing may leave the loop thread, and a watch that
  // lost track of the streams is given up and made anew.
  template <class Body>
  void guarded(Body body) noexcept {
    try {
      body();
    } catch (...) {
      lose();
    }
  }

 private:
  void lose() noexcept;
  void onReady();
  void onEvent(pa_subscription_event_type_t type, std::uint32_t index);

  static void onContextState(pa_context* context, void* self);
  static void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                      void* self);
  // An answer about one device, stream or client, for `heard`.
  template <class Info, void (StreamWatch::*heard)(const Info&)>
  static void onInfo(pa_context* context, const Info* info, int last, void* self);
  void heardDevice(const Device& info) { listener_.heardDevice(info); }
  void heardStream(const Stream& info) { listener_.heardStream(info); }
  void heardClient(const pa_client_info& info);

  StreamListener<Side>& listener_;
  const char* threadName_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> broken_{false};
  std::unique_ptr<pa_threaded_mainloop, PulseLoopStopper> loop_;
  std::unique_ptr<pa_context, PulseContextCloser> context_;
};

extern template class StreamWatch<RecordStreams>;
extern template class StreamWatch<PlaybackStreams>;

// A server that is gone or restarting is asked again after this long, however
// often the page asks meanwhile; so is one that took the connection and never
// answered.
inline constexpr auto kRetryAfter = std::chrono::seconds(5);

// The watch (with a `static std::unique_ptr<Watch> start()`, `ready()` and
// `broken()`) kept while its answer is wanted: made anew when it broke or never
// answered, at most once in `kRetryAfter`. Main thread only.
template <class Watch>
class KeptWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // What keep() did, for the caller to tell.
  struct Renewal {
    // Dropped a watch that broke or never answered.
    bool gaveUp = false;
    // Tried a new one; get() says whether it started.
    bool tried = false;
  };

  Renewal keep(Clock::time_point now) {
    Renewal renewal;
    const bool overdue = lastAttempt_ && now - *lastAttempt_ >= kRetryAfter;
    if (watch_ && (watch_->broken() || (!watch_->ready() && overdue))) {
      watch_.reset();
      renewal.gaveUp = true;
    }
    if (!watch_ && (!lastAttempt_ || overdue)) {
      lastAttempt_ = now;
      watch_ = Watch::start();
      renewal.tried = true;
    }
    return renewal;
  }

  // Lets go of the server; the next keep() tries at once.
  void drop() {
    watch_.reset();
    lastAttempt_.reset();
  }

  Watch* get() const { return watch_.get(); }

 private:
  std::unique_ptr<Watch> watch_;
  std::optional<Clock::time_point> lastAttempt_;
};

}  // namespace bonko
