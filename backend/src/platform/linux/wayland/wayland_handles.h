#pragma once

#include <wayland-client.h>

#include <memory>

#include "ext-idle-notify-v1-client-protocol.h"

namespace bonko {

// Every Wayland object this program holds is released through one of these, so
// the objects go before the connection they live on (declare the display first).
struct WaylandDeleter {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
  void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
  void operator()(wl_callback* callback) const { wl_callback_destroy(callback); }
  // Bound at version 1, which has no release request: only the proxy goes.
  void operator()(wl_seat* seat) const { wl_seat_destroy(seat); }
  void operator()(ext_idle_notifier_v1* notifier) const { ext_idle_notifier_v1_destroy(notifier); }
  void operator()(ext_idle_notification_v1* notification) const {
    ext_idle_notification_v1_destroy(notification);
  }
};

template <typename T>
using WaylandPtr = std::unique_ptr<T, WaylandDeleter>;

}  // namespace bonko
