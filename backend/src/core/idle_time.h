#pragma once

#include <cstdint>
#include <optional>

namespace bonko {

// Millisecond tick counters are 32 bits wide and wrap every 49.7 days; unsigned
// subtraction keeps one wrap between the two readings correct.
constexpr std::uint32_t idleMillisFromTicks(std::uint32_t nowTick, std::uint32_t lastInputTick) {
  return nowTick - lastInputTick;
}

// What get_idle_time answers: whole seconds, rounded down; a source that could not
// answer counts as an active user.
constexpr std::uint64_t idleSecondsOrZero(std::optional<std::uint64_t> idleMillis) {
  return idleMillis ? *idleMillis / 1000 : 0;
}

}  // namespace bonko
