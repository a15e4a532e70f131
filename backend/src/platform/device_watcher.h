#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace bonko {

// Tells its thread whenever the system reports a device connected or removed.
// One implementation per platform; create it and run it on the same thread (on
// Windows the notifications go to a window, which belongs to its creating thread).
class DeviceWatcher {
 public:
  virtual ~DeviceWatcher() = default;

  // Blocks, calling `onDeviceChange` on this thread for each qualifying report,
  // until `stop` is requested (the program never asks; tests do) or the system's
  // notifications end. Returns why they ended, or nothing when asked to stop.
  virtual std::string run(const std::function<void()>& onDeviceChange, std::stop_token stop) = 0;
};

}  // namespace bonko
