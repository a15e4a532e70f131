#include "core/feature_state.h"

#include <bit>

namespace bonko {

static_assert(sizeof(float) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

FeatureState::FeatureState() : micSensitivityBits_(std::bit_cast<std::uint32_t>(0.5F)) {}

float FeatureState::micSensitivity() const {
  return std::bit_cast<float>(micSensitivityBits_.load(std::memory_order_relaxed));
}

bool FeatureState::update(FeatureConfig config) {
  if (micEnabled_.exchange(config.micEnabled, std::memory_order_relaxed) != config.micEnabled) {
    micEnabled_.notify_all();
  }
  micSensitivityBits_.store(std::bit_cast<std::uint32_t>(config.micSensitivity),
                            std::memory_order_relaxed);
  usbEnabled_.store(config.usbEnabled, std::memory_order_relaxed);
  quietDuringCalls_.store(config.quietDuringCalls, std::memory_order_relaxed);
  quietDuringPresentations_.store(config.quietDuringPresentations, std::memory_order_relaxed);

  std::vector<SoundInfo> retired;
  {
    auto sounds = sounds_.lock();
    if (sounds.poisoned()) return false;
    retired = std::exchange(*sounds, std::move(config.sounds));
  }
  // The old entries are freed here, after the lock is released.
  return true;
}

std::vector<SoundInfo> FeatureState::soundsSnapshot() {
  auto sounds = sounds_.lock();
  if (sounds.poisoned()) return {};
  return *sounds;
}

}  // namespace bonko
