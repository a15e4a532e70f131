#include "devices/device_sentinel.h"

#include "lib/detector_playback.h"

namespace bonko {

void runDeviceSentinel(const AppHandle& app, DeviceWatcher& watcher, MonotonicClock clock,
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

}  // namespace bonko
