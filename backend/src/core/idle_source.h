#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace bonko {

// Input idle time: how long the signed-in user has not touched keyboard or
// mouse, from whatever the running session can tell. One implementation per
// source and platform (platform/); the time since the user was last present
// builds on it (core/presence.h).
class IdleSource {
 public:
  virtual ~IdleSource() = default;

  // nullopt when the session cannot answer right now.
  virtual std::optional<std::uint64_t> idleMilliseconds() = 0;

  // True when idleMilliseconds() had nothing to say but an answer is on its way
  // (a source asked without waiting, before its first answer).
  virtual bool answerComing() const { return false; }
};

// Asks the sources in order of preference and sticks with the first that answers,
// going back to the others only when it stops answering. One whose answer is on
// its way is waited for (no answer meanwhile) rather than passed over for one
// liked less. A session where none answers reads as an active user.
class IdleSourceChooser final : public IdleSource {
 public:
  explicit IdleSourceChooser(std::vector<std::unique_ptr<IdleSource>> candidates);

  std::optional<std::uint64_t> idleMilliseconds() override;

 private:
  std::vector<std::unique_ptr<IdleSource>> candidates_;
  std::size_t preferred_ = 0;
};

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
