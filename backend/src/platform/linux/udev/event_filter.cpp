#include "platform/linux/udev/event_filter.h"

namespace bonko {

bool countsAsDeviceChange(std::string_view action, std::string_view subsystem,
                          std::string_view deviceType) {
  return (action == "add" || action == "remove") && subsystem == kWatchedSubsystem &&
         deviceType == kWatchedDeviceType;
}

}  // namespace bonko
