#include "platform/device_watcher.h"
#include "platform/udev/device_watcher_udev.h"

namespace bonko {

std::unique_ptr<DeviceWatcher> makeSystemDeviceWatcher() { return makeUdevDeviceWatcher(); }

}  // namespace bonko
