#pragma once

#include "lib/app_handle.h"

namespace bonko {

// The device listener thread's body: watches for devices plugged in or removed.
void runDeviceListenerThread(AppHandle app);

}  // namespace bonko
