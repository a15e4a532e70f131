#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/poison_mutex.h"
#include "core/sound_info.h"
#include "core/working_hours.h"

namespace bonko {

struct FeatureConfig {
  bool micEnabled = false;
  float micSensitivity = 0.5F;
  bool usbEnabled = false;
  std::vector<SoundInfo> sounds;
  // Which presence keeps the idle time at 0; a page that does not say leaves both
  // on. Pushed with the detectors' settings, but read only by the command
  // handlers on the main thread: FeatureState does not keep them.
  bool quietDuringCalls = true;
  bool quietDuringPresentations = true;
  // Media that plays is presence only when the user asks: watching instead of
  // working is what some want to be roasted for.
  bool quietWhileMediaPlays = false;
  // "Visual alert": each nag and detector sound also shows on the desktop. Read
  // only by the command handlers, like the presence switches; off when not said.
  bool visualAlert = false;
  // "Even loudness": each sound is brought to the default sound's level. Kept by
  // the loudness book (`ManagedStates::loudness`); on when not said.
  bool evenLoudness = true;
  // Whether the desktop's Do Not Disturb keeps Bonko quiet; on when not said.
  bool quietInDoNotDisturb = true;
  // The hours in which nags may play; none (always) when not said.
  std::optional<WorkingHours> workingHours = std::nullopt;
};

// The detectors' settings as last pushed by the page. The detectors read the three
// switches on every buffer or device message, so those are lock-free cells; the
// sound list is only touched on a trigger and sits behind its own lock.
class FeatureState {
 public:
  bool micEnabled() const { return micEnabled_.load(std::memory_order_relaxed); }
  float micSensitivity() const { return micSensitivity_.load(std::memory_order_relaxed); }
  bool usbEnabled() const { return usbEnabled_.load(std::memory_order_relaxed); }

  // Blocks until the slap-detection switch is no longer `seen` (returns at once if
  // it already differs). Lets the microphone thread sleep without a timer while
  // detection is off; spurious returns are possible, so callers read it again.
  void waitForMicEnabledChange(bool seen) const {
    micEnabled_.wait(seen, std::memory_order_relaxed);
  }

  // Stores the switches and the sensitivity, then swaps in the new list unless the list lock is
  // poisoned (the old list then stays). Returns false in that case.
  bool update(FeatureConfig config);

  // The `file` of the entry at index `pick(size)`, or nullopt for an empty list or
  // a poisoned lock. The lock is held only while the entry is copied.
  template <class Pick>
  std::optional<std::string> pickSoundFile(Pick&& pick) {
    auto sounds = sounds_.lock();
    if (sounds.poisoned() || sounds->empty()) return std::nullopt;
    return (*sounds)[pick(sounds->size())].file;
  }

  std::vector<SoundInfo> soundsSnapshot();

  // While held (the desktop's Do Not Disturb), a trigger plays nothing: set on the
  // main thread, read by the detectors' threads.
  bool detectorsHeld() const { return detectorsHeld_.load(std::memory_order_relaxed); }
  void holdDetectors(bool held) { detectorsHeld_.store(held, std::memory_order_relaxed); }

 private:
  std::atomic<bool> micEnabled_{false};
  std::atomic<float> micSensitivity_{0.5F};
  std::atomic<bool> usbEnabled_{false};
  std::atomic<bool> detectorsHeld_{false};
  PoisonMutex<std::vector<SoundInfo>> sounds_;
};

}  // namespace bonko
