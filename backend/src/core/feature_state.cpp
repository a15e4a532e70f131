#include "core/feature_state.h"

namespace bonko {

// The capture thread reads the sensitivity for every buffer: it must never wait.
static_assert(std::atomic<float>::is_always_lock_free);

bool FeatureState::update(FeatureConfig config) {
  if (micEnabled_.exchange(config.micEnabled, std::memory_order_relaxed) != config.micEnabled) {
    micEnabled_.notify_all();
  }
  micSensitivity_.store(config.micSensitivity, std::memory_order_relaxed);
  usbEnabled_.store(config.usbEnabled, std::memory_order_relaxed);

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
