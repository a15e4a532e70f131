#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace bonko {

// What the session says about the user besides keyboard and mouse.
struct PresenceSignals {
  bool idleInhibited = false;      // a presentation or a video holds the screen awake
  bool fullscreenFocused = false;  // a full-screen window has the focus
  bool otherAppRecording = false;  // another program records from a microphone: a call
  bool screenLocked = false;       // or the session is not the active one
  // How often the system has said it woke from sleep; only ever grows.
  std::uint32_t wakeCount = 0;
};

// The user's choices about which presence keeps Bonko quiet; lock and sleep
// always do.
struct PresenceSwitches {
  bool quietDuringCalls = true;
  bool quietDuringPresentations = true;  // and full-screen video
};

// Two readings of the same moment: one from a clock that runs on through sleep
// (boot time), one from a clock that stops while the machine sleeps. Their
// difference growing is time spent asleep, however rarely the page asks.
struct PresenceTime {
  std::chrono::milliseconds sinceBoot{0};
  std::chrono::milliseconds awake{0};
};

// Turns the session's input idle time into the time since the user was last
// present: input, or any presence above, which holds it at 0 while it lasts. A
// locked screen holds it too, so no nag plays to an empty room and the idle
// period starts over at unlock; so does waking from sleep (the system says so, or
// more than `sleepGap` went by asleep between two questions).
class PresenceClock {
 public:
  using Milliseconds = std::chrono::milliseconds;

  explicit PresenceClock(Milliseconds sleepGap) : sleepGap_(sleepGap) {}

  std::uint64_t idleMilliseconds(std::uint64_t inputIdleMs, const PresenceSignals& presence,
                                 const PresenceSwitches& switches, PresenceTime now);

 private:
  Milliseconds sleepGap_;
  std::optional<PresenceTime> lastAsked_;
  std::uint32_t lastWakeCount_ = 0;
  std::optional<Milliseconds> presentAt_;
};

}  // namespace bonko
