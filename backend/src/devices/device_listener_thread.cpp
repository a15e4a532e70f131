#include "devices/device_listener_thread.h"

namespace bonko {

// No device watcher yet: the thread ends, as it does when the platform's watcher
// cannot be set up.
void runDeviceListenerThread(AppHandle /*app*/) {}

}  // namespace bonko
