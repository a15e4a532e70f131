#include "core/idle_source.h"

#include <algorithm>

namespace bonko {

IdleSourceChooser::IdleSourceChooser(std::vector<std::unique_ptr<IdleSource>> candidates)
    : candidates_(std::move(candidates)) {
  std::erase(candidates_, nullptr);
}

std::optional<std::uint64_t> IdleSourceChooser::idleMilliseconds() {
  if (candidates_.empty()) return std::nullopt;
  if (auto idle = candidates_[preferred_]->idleMilliseconds()) return idle;
  for (std::size_t i = 0; i < candidates_.size(); ++i) {
    if (i == preferred_) continue;
    if (auto idle = candidates_[i]->idleMilliseconds()) {
      preferred_ = i;
      return idle;
    }
  }
  return std::nullopt;
}

}  // namespace bonko
