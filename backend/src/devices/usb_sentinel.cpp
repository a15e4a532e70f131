#include "devices/usb_sentinel.h"

#include <memory>

#include "core/detector_playback.h"
#include "platform/platform.h"

namespace bonko {

void runUsbSentinel(const AppHandle& app, DeviceWatcher& watcher, MonotonicClock clock,
                    std::stop_token stop) {
  // One throttle per watcher thread, and only that thread runs the callback.
  DeviceThrottle throttle(std::move(clock));
  watcher.run(
      [&app, &throttle] {
        // The throttle remembers the trigger before playback is requested.
        if (throttle.admit(app.features().usbEnabled())) playForDetector(app);
      },
      stop);
}

void runUsbSentinelThread(AppHandle app) {
  std::unique_ptr<DeviceWatcher> watcher = makeDeviceWatcher();
  if (!watcher) return;
  runUsbSentinel(app, *watcher, steadyClock());
}

}  // namespace bonko
