#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace bonko {

// Time since the signed-in user last touched keyboard or mouse, from whatever the
// running session can tell. One implementation per platform.
class IdleSource {
 public:
  virtual ~IdleSource() = default;

  // nullopt when the session cannot answer right now.
  virtual std::optional<std::uint64_t> idleMilliseconds() = 0;
};

}  // namespace bonko
