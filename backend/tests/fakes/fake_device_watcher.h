#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/device_watcher.h"

namespace bonko {

// Runs a test's script on the calling thread: the script gets the report function
// and calls it once per pretend device change, changing whatever it likes in
// between. run() returns when the script does, with the script's reason.
class FakeDeviceWatcher final : public DeviceWatcher {
 public:
  using Script = std::function<void(const std::function<void()>& report)>;
  explicit FakeDeviceWatcher(Script script, std::string endReason = {})
      : script_(std::move(script)), endReason_(std::move(endReason)) {}

  std::string run(const std::function<void()>& onDeviceChange, std::stop_token /*stop*/) override {
    script_(onDeviceChange);
    return endReason_;
  }

 private:
  Script script_;
  std::string endReason_;
};

}  // namespace bonko
