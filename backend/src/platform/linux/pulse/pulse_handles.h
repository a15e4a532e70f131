#pragma once

#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/thread-mainloop.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace bonko {

// The loop of a watch on the sound server: stopping it waits for its thread, so
// it is released outside the loop's lock.
struct PulseLoopStopper {
  void operator()(pa_threaded_mainloop* loop) const {
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
  }
};

// A watch's connection, closed under the loop's lock with no callback left to
// reach the watch.
struct PulseContextCloser {
  void operator()(pa_context* context) const {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
};

// The process a stream or client says it belongs to.
inline std::optional<std::int64_t> pulseProcessIdIn(const pa_proplist* properties) {
  const char* text =
      properties ? pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
  if (!text) return std::nullopt;
  const std::string_view digits(text);
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

// An answer nobody waits for.
inline void pulseForget(pa_operation* operation) {
  if (operation) pa_operation_unref(operation);
}

}  // namespace bonko
