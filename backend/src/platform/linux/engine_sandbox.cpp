#include "platform/linux/engine_sandbox.h"

#include <sstream>

namespace bonko {
namespace {

// The whole range of user ids, mapped onto itself: the initial user namespace.
constexpr unsigned long long kAllIds = 4294967295ULL;

struct IdRange {
  unsigned long long inside = 0;
  unsigned long long outside = 0;
  unsigned long long count = 0;
};

std::optional<IdRange> rangeOfRoot(std::string_view uidMap) {
  std::istringstream lines{std::string(uidMap)};
  IdRange range;
  while (lines >> range.inside >> range.outside >> range.count) {
    if (range.inside == 0 && range.count > 0) return range;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> engineSandboxRefusal(unsigned euid, std::string_view uidMap) {
  if (euid != 0) return std::nullopt;
  const std::optional<IdRange> root = rangeOfRoot(uidMap);
  // Without a map to read (no /proc) nothing tells the two apart.
  if (!root || (root->outside == 0 && root->count == kAllIds)) {
    return "Bonko runs as root, for whom the engine's sandbox does not start";
  }
  return "Bonko runs as root of a user namespace (user " + std::to_string(root->outside) +
         " outside it), for whom the engine's sandbox does not start";
}

}  // namespace bonko
