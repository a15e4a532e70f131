#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/instance_channel.h"

namespace bonko {

// The connections the listener hands over, as they come.
struct Accepted {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<ChannelHandle> handles;
  std::vector<std::string> refusals;

  ListenHandlers handlers() {
    return {.accepted =
                [this](ChannelHandle handle) {
                  const std::lock_guard lock(mutex);
                  handles.push_back(handle);
                  arrived.notify_all();
                },
            .refused =
                [this](const std::string& why) {
                  const std::lock_guard lock(mutex);
                  refusals.push_back(why);
                  arrived.notify_all();
                }};
  }
  std::optional<ChannelHandle> next() {
    std::unique_lock lock(mutex);
    if (!arrived.wait_for(lock, std::chrono::seconds(10), [this] { return !handles.empty(); }))
      return std::nullopt;
    const ChannelHandle handle = handles.front();
    handles.erase(handles.begin());
    return handle;
  }
  void closeAll() {
    const std::lock_guard lock(mutex);
    for (const ChannelHandle handle : handles) closeChannelHandle(handle);
    handles.clear();
  }
  ~Accepted() { closeAll(); }
};

}  // namespace bonko
