#include "platform/linux/pulse/stream_watch.h"

#include "platform/linux/pulse/pulse_loop_lock.h"

namespace bonko {

template <class Side>
bool StreamWatch<Side>::connect() {
  loop_.reset(pa_threaded_mainloop_new());
  if (!loop_) return false;
  pa_threaded_mainloop_set_name(loop_.get(), threadName_);
  if (pa_threaded_mainloop_start(loop_.get()) < 0) return false;
  const LoopLock lock(loop_.get());
  context_.reset(pa_context_new(pa_threaded_mainloop_get_api(loop_.get()), "Bonko"));
  if (!context_) return false;
  pa_context_set_state_callback(context_.get(), &StreamWatch::onContextState, this);
  // Never spawn a server: while the user's own restarts it would race it. The
  // answer comes to the loop thread; nobody waits for it here.
  return pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
}

template <class Side>
void StreamWatch<Side>::close(const std::function<void()>& lastUnderLock) {
  if (!loop_) return;
  {
    const LoopLock lock(loop_.get());
    if (lastUnderLock) lastUnderLock();
    context_.reset();
  }
  // Outside the lock: stopping the loop waits for its thread.
  loop_.reset();
}

template <class Side>
void StreamWatch<Side>::askClient(std::uint32_t client) {
  pulseForget(pa_context_get_client_info(
      context_.get(), client, &StreamWatch::onInfo<pa_client_info, &StreamWatch::heardClient>,
      this));
}

template <class Side>
void StreamWatch<Side>::lose() noexcept {
  broken_.store(true, std::memory_order_relaxed);
  listener_.lost();
}

template <class Side>
void StreamWatch<Side>::onContextState(pa_context* context, void* self) {
  auto& watch = *static_cast<StreamWatch*>(self);
  watch.guarded([&] {
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
      watch.onReady();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
      watch.lose();
    }
  });
}

template <class Side>
void StreamWatch<Side>::onReady() {
  pa_context* context = context_.get();
  pa_context_set_subscribe_callback(context, &StreamWatch::onEvent, this);
  // Subscribed before listing: a stream that comes or goes in between is then
  // heard of either way, and the server answers in the order it was asked.
  pulseForget(pa_context_subscribe(context, Side::kMask, nullptr, nullptr));
  pulseForget(
      Side::listDevices(context, &StreamWatch::onInfo<Device, &StreamWatch::heardDevice>, this));
  pulseForget(
      Side::listStreams(context, &StreamWatch::onInfo<Stream, &StreamWatch::heardStream>, this));
  ready_.store(true, std::memory_order_relaxed);
}

template <class Side>
void StreamWatch<Side>::onEvent(pa_context* /*context*/, pa_subscription_event_type_t type,
                                std::uint32_t index, void* self) {
  auto& watch = *static_cast<StreamWatch*>(self);
  watch.guarded([&] { watch.onEvent(type, index); });
}

template <class Side>
void StreamWatch<Side>::onEvent(pa_subscription_event_type_t type, std::uint32_t index) {
  const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
  pa_context* context = context_.get();
  if (facility == Side::kDeviceFacility) {
    if (removed) {
      listener_.deviceGone(index);
    } else {
      pulseForget(Side::askDevice(context, index,
                                  &StreamWatch::onInfo<Device, &StreamWatch::heardDevice>, this));
    }
  } else if (facility == Side::kStreamFacility) {
    if (removed) {
      listener_.streamGone(index);
    } else {
      // Asked again at each change: the event does not say what changed.
      pulseForget(Side::askStream(context, index,
                                  &StreamWatch::onInfo<Stream, &StreamWatch::heardStream>, this));
    }
  }
}

template <class Side>
template <class Info, void (StreamWatch<Side>::*heard)(const Info&)>
void StreamWatch<Side>::onInfo(pa_context* /*context*/, const Info* info, int last, void* self) {
  // The end of a list, or one gone before the answer: nothing to learn.
  if (last != 0 || !info) return;
  auto& watch = *static_cast<StreamWatch*>(self);
  watch.guarded([&] { (watch.*heard)(*info); });
}

template <class Side>
void StreamWatch<Side>::heardClient(const pa_client_info& info) {
  if (const auto process = pulseProcessIdIn(info.proplist)) {
    listener_.heardClient(info.index, *process);
  }
}

template class StreamWatch<RecordStreams>;
template class StreamWatch<PlaybackStreams>;

}  // namespace bonko
