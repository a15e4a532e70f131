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
};

// The user's choices about which presence keeps Bonko quiet; lock and sleep
// always do.
struct PresenceSwitches {
  bool quietDuringCalls = true;
  bool quietDuringPresentations = true;  // and full-screen video
};

// Turns the session's input idle time into the time since the user was last
// present: input, or any presence above, which holds it at 0 while it lasts. A
// locked screen holds it too, so no nag plays to an empty room and the idle
// period starts over at unlock; so does waking from sleep, seen as a gap between
// two questions far longer than the page's polling.
class PresenceClock {
 public:
  using Milliseconds = std::chrono::milliseconds;

  explicit PresenceClock(Milliseconds sleepGap) : sleepGap_(sleepGap) {}

  // `now` from a clock that runs on through sleep (boot time, not the steady
  // clock, which stops while the machine sleeps).
  std::uint64_t idleMilliseconds(std::uint64_t inputIdleMs, const PresenceSignals& signals,
                                 const PresenceSwitches& switches, Milliseconds now);

 private:
  Milliseconds sleepGap_;
  std::optional<Milliseconds> lastAsked_;
  std::optional<Milliseconds> presentAt_;
};

}  // namespace bonko
