#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "core/app_handle.h"
#include "core/device_throttle.h"
#include "platform/device_watcher.h"

namespace bonko {

// The USB sentinel: turns the platform's device reports into detector playback,
// only while the user has it switched on (`usbEnabled`, read afresh for every
// report) and at most once per whole second of `clock`. Runs `watcher` on this
// thread and returns when the watcher does, with its reason.
std::string runUsbSentinel(const AppHandle& app, DeviceWatcher& watcher, MonotonicClock clock,
                           std::stop_token stop = {});

// What keeps the sentinel going: how a watcher is made (nothing when the system
// will not give one now), how the thread waits, and where its lines go.
struct SentinelLinks {
  std::function<std::unique_ptr<DeviceWatcher>()> makeWatcher;
  // Returns early when `stop` is requested.
  std::function<void(std::chrono::milliseconds, std::stop_token)> wait;
  std::function<void(const std::string& line)> say;
};

// The waits between attempts to get a device watch back: the first after 1 s,
// doubling up to a minute; a watch that had run for a minute starts over at 1 s.
inline constexpr std::chrono::milliseconds kSentinelFirstRetry{1000};
inline constexpr std::chrono::milliseconds kSentinelLongestRetry{60'000};

// Runs the sentinel for as long as the program does: a watch that cannot be set
// up, or that ends (the device event socket closed, the message loop failed), is
// made again, with a line in the log, so the detector never goes quiet for the
// rest of the run. Returns only when `stop` is requested.
void keepUsbSentinel(const AppHandle& app, const SentinelLinks& links, MonotonicClock clock,
                     std::stop_token stop = {});

// The USB sentinel's thread, on this platform's device watcher.
void runUsbSentinelThread(AppHandle app, std::function<void(const std::string& line)> say);

}  // namespace bonko
