#pragma once

#include <stop_token>

#include "core/app_handle.h"
#include "core/device_throttle.h"
#include "platform/device_watcher.h"

namespace bonko {

// The USB sentinel: turns the platform's device reports into detector playback,
// only while the user has it switched on (`usbEnabled`, read afresh for every
// report) and at most once per whole second of `clock`. Runs `watcher` on this
// thread and returns when the watcher does.
void runUsbSentinel(const AppHandle& app, DeviceWatcher& watcher, MonotonicClock clock,
                    std::stop_token stop = {});

// The USB sentinel's thread: this platform's device watcher, or, where none can
// be set up, nothing (the thread ends and the program runs on without it).
void runUsbSentinelThread(AppHandle app);

}  // namespace bonko
