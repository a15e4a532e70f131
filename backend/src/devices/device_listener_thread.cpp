#include "devices/device_listener_thread.h"

#include "devices/device_sentinel.h"
#include "platform/device_watcher.h"

namespace bonko {

void runDeviceListenerThread(AppHandle app) {
  // A platform that cannot watch devices ends the thread silently: the rest of the
  // program runs on without the sentinel.
  std::unique_ptr<DeviceWatcher> watcher = makeSystemDeviceWatcher();
  if (!watcher) return;
  runDeviceSentinel(app, *watcher, steadyClock());
}

}  // namespace bonko
