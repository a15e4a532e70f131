#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/device_watcher.h"

namespace bonko {

// The watcher on a thread of its own, counting its reports.
class RunningWatcher {
 public:
  explicit RunningWatcher(std::unique_ptr<DeviceWatcher> watcher)
      : watcher_(std::move(watcher)), thread_([this](std::stop_token stop) {
          watcher_->run(
              [this] {
                std::lock_guard lock(mutex_);
                ++reports_;
                changed_.notify_all();
              },
              stop);
        }) {}

  // Ends the run and answers how many reports came in all. Events already waiting
  // on the monitor when the last awaited report came are read before the run ends.
  int stopAndCount() {
    thread_.request_stop();
    thread_.join();
    return reports_;
  }

  int reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

  // Waits (generously: this is not a speed check) until `count` reports arrived;
  // returns how many there are then.
  int waitForReports(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return reports_ >= count; });
    return reports_;
  }

 private:
  std::unique_ptr<DeviceWatcher> watcher_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int reports_ = 0;
  std::jthread thread_;  // last: stopped and joined before the rest goes
};

}  // namespace bonko
