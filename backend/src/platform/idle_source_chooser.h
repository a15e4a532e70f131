#pragma once

#include <memory>
#include <vector>

#include "platform/idle_source.h"

namespace bonko {

// Asks the sources in order of preference and sticks with the first that answers,
// going back to the others only when it stops answering. A session where none
// answers reads as an active user.
class IdleSourceChooser final : public IdleSource {
 public:
  explicit IdleSourceChooser(std::vector<std::unique_ptr<IdleSource>> candidates);

  std::optional<std::uint64_t> idleMilliseconds() override;

 private:
  std::vector<std::unique_ptr<IdleSource>> candidates_;
  std::size_t preferred_ = 0;
};

// The sources this build knows for the running session, best first.
std::unique_ptr<IdleSource> makeSessionIdleSource();

}  // namespace bonko
