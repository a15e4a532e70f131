#pragma once

#include <memory>

#include "platform/device_watcher.h"

namespace bonko {

// Listens to udev's device events (after udev has processed them, so a device is
// reported once it is usable) and reports the ones `countsAsDeviceChange` admits.
// Null when udev or its monitor cannot be opened.
std::unique_ptr<DeviceWatcher> makeUdevDeviceWatcher();

}  // namespace bonko
