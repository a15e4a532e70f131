#include "core/idle_source.h"

#include <algorithm>

namespace bonko {

IdleSourceChooser::IdleSourceChooser(std::vector<std::unique_ptr<IdleSource>> candidates)
    : candidates_(std::move(candidates)) {
  std::erase(candidates_, nullptr);
}

std::optional<std::uint64_t> IdleSourceChooser::idleMilliseconds() {
  if (candidates_.empty()) return std::nullopt;
  auto& preferred = *candidates_[preferred_];
  if (auto idle = preferred.idleMilliseconds()) return idle;
  if (preferred.answerComing()) return std::nullopt;
  for (std::size_t i = 0; i < candidates_.size(); ++i) {
    if (i == preferred_) continue;
    if (auto idle = candidates_[i]->idleMilliseconds()) {
      preferred_ = i;
      return idle;
    }
    if (candidates_[i]->answerComing()) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace bonko
