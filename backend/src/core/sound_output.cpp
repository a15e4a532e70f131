/*
 * Resolves the saved output choice against the devices present, writes that list as JSON, and
 * keeps the latest list behind a mutex. Both lookups share one helper, so the id to play on and
 * the name to show fall back to the default together.
 */
#include "core/sound_output.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

namespace bonko {
namespace {

// The result points into `present`, so it is valid only while that vector lives unchanged.
const OutputDevice* findDevice(const std::string& id, const std::vector<OutputDevice>& present) {
  if (id.empty()) return nullptr;
  const auto found = std::ranges::find(present, id, &OutputDevice::id);
  return found == present.end() ? nullptr : &*found;
}

}  // namespace

std::string deviceInUse(const OutputSettings& settings, const std::vector<OutputDevice>& present) {
  const OutputDevice* chosen = findDevice(settings.device, present);
  return chosen ? chosen->id : std::string();
}

std::string outputInUseName(const OutputSettings& settings,
                            const std::vector<OutputDevice>& present) {
  const OutputDevice* chosen = findDevice(settings.device, present);
  return chosen ? chosen->name : std::string(kSystemDefaultOutput);
}

std::string outputDevicesJson(const std::vector<OutputDevice>& present) {
  auto list = nlohmann::json::array();
  for (const auto& device : present) list.push_back({{"id", device.id}, {"name", device.name}});
  // A device's name comes from a driver: text that is not UTF-8 must not end the list.
  return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool OutputDevices::replace(std::vector<OutputDevice> present) {
  std::lock_guard lock(mutex_);
  // Order counts in this comparison: the same devices listed in another order are a change.
  if (present == present_) return false;
  present_ = std::move(present);
  return true;
}

std::vector<OutputDevice> OutputDevices::snapshot() const {
  std::lock_guard lock(mutex_);
  return present_;
}

}  // namespace bonko
