#pragma once

#include <memory>
#include <stop_token>

#include "core/device_throttle.h"
#include "lib/app_handle.h"
#include "platform/device_watcher.h"

namespace bonko {

// Runs `watcher` on this thread and turns its reports into detector playback: only
// with the sentinel switched on, and at most once per whole second of `clock`. The
// switch is read afresh for every report. Returns when the watcher does.
void runDeviceSentinel(const AppHandle& app, DeviceWatcher& watcher, MonotonicClock clock,
                       std::stop_token stop = {});

}  // namespace bonko
