/*
 * Checks interface sizes against the offered list, reads the stored one and computes the window
 * for it.
 */
#include "core/interface_size.h"

#include <algorithm>
#include <string>

namespace bonko {

bool isInterfaceSize(int percent) {
  return std::find(std::begin(kInterfaceSizes), std::end(kInterfaceSizes), percent) !=
         std::end(kInterfaceSizes);
}

int storedInterfaceSize(std::optional<std::string_view> text) {
  if (!text) return kDesignedInterfaceSize;
  for (int percent : kInterfaceSizes) {
    // Exact text match: "125" is taken, "0125" gives 100.
    if (*text == std::to_string(percent)) return percent;
  }
  return kDesignedInterfaceSize;
}

WindowSize grownWindowSize(WindowSize designed, int percent, std::optional<int> availableHeight) {
  // Integer division rounds down: 333 at 125 percent gives 416.
  WindowSize grown{designed.width * percent / 100, designed.height * percent / 100};
  if (availableHeight && grown.height > *availableHeight) {
    // Keeps the height positive when no room is reported.
    grown.height = std::max(*availableHeight, 1);
  }
  return grown;
}

}  // namespace bonko
