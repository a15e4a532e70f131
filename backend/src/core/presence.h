#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/idle_source.h"
#include "core/quiet_reason.h"

namespace bonko {

// What the session says about the user besides keyboard and mouse.
struct PresenceSignals {
  bool idleInhibited = false;      // a presentation or a video holds the screen awake
  bool fullscreenFocused = false;  // a full-screen window has the focus
  bool otherAppRecording = false;  // another program records from a microphone: a call
  bool screenLocked = false;       // or the session is not the active one
  bool mediaPlaying = false;       // a player plays something that can be heard
  // How often the system has said it woke from sleep; only ever grows.
  std::uint32_t wakeCount = 0;
};

// The user's choices about which presence keeps Bonko quiet; lock and sleep
// always do.
struct PresenceSwitches {
  bool quietDuringCalls = true;
  bool quietDuringPresentations = true;  // and full-screen video
  bool quietWhileMediaPlays = false;
  bool quietInDoNotDisturb = true;
};

// Two readings of the same moment: one from a clock that runs on through sleep
// (boot time), one from a clock that stops while the machine sleeps. Their
// difference growing is time spent asleep, however rarely the page asks.
struct PresenceTime {
  std::chrono::milliseconds sinceBoot{0};
  std::chrono::milliseconds awake{0};
};

// What the session says about the user besides keyboard and mouse: idle
// inhibitors, a full-screen window, another program recording, a locked screen,
// waking from sleep. One implementation per source and platform (platform/).
//
// Asked on the main thread each time the page asks for the idle time (about once
// a second). Answers from what the source last heard: a source that listens for
// signals just reports them; one that has to ask its peers starts at most one
// round of questions per second without waiting for it, so the answer may be a
// second old but the main thread never waits on another program.
class PresenceSource {
 public:
  virtual ~PresenceSource() = default;

  // `wanted` says which kinds of presence the user left on: a source may skip
  // (or stop) the work for the others. Lock and sleep are always wanted.
  virtual PresenceSignals current(const PresenceSwitches& wanted) = 0;
};

// Several sources as one: any source's presence counts, wake counts add up.
class PresenceSources final : public PresenceSource {
 public:
  explicit PresenceSources(std::vector<std::unique_ptr<PresenceSource>> sources);

  PresenceSignals current(const PresenceSwitches& wanted) override;

 private:
  std::vector<std::unique_ptr<PresenceSource>> sources_;
};

// Turns the session's input idle time into the away time, the time since the
// user was last present: input, or any presence above, which holds it at 0 while
// it lasts. A locked screen holds it too, so no nag plays to an empty room and
// the idle period starts over at unlock; so does waking from sleep (the system
// says so, or more than `sleepGap` went by asleep between two questions).
//
// Media that plays counts only while the last real input is less than
// `kMediaAloneFor` ago: a player left running all night is nobody watching it.
class PresenceClock {
 public:
  using Milliseconds = std::chrono::milliseconds;

  static constexpr std::chrono::hours kMediaAloneFor{3};

  explicit PresenceClock(Milliseconds sleepGap) : sleepGap_(sleepGap) {}

  std::uint64_t awayMilliseconds(std::uint64_t inputIdleMs, const PresenceSignals& presence,
                                 const PresenceSwitches& switches, PresenceTime now);

  // The presence that held at the last question (a lock before a call before a
  // presentation); `None` when only input or a wake counted.
  QuietReason presenceReason() const { return presenceReason_; }

 private:
  Milliseconds sleepGap_;
  std::optional<PresenceTime> lastAsked_;
  std::uint32_t lastWakeCount_ = 0;
  std::optional<Milliseconds> presentAt_;
  QuietReason presenceReason_ = QuietReason::None;
};

// Where the away time comes from: the session's input idle time, what the
// session says about the user besides input, and the two clocks that tell time
// spent asleep.
struct PresenceInputs {
  std::unique_ptr<IdleSource> input;
  std::unique_ptr<PresenceSource> presence;
  std::function<PresenceTime()> now;
};

// The away time as get_idle_time answers it: whole seconds since the user was
// last there, from the inputs above and the user's switches. Main thread only.
class AwayTime {
 public:
  // Sleep shows as a gap of more than a few of the page's one-second polls.
  static constexpr std::chrono::seconds kSleepGap{5};

  explicit AwayTime(PresenceInputs inputs) : inputs_(std::move(inputs)) {}

  std::uint64_t seconds(const PresenceSwitches& switches);
  // The presence that held when `seconds` was last asked.
  QuietReason presenceReason() const { return clock_.presenceReason(); }

 private:
  PresenceInputs inputs_;
  PresenceClock clock_{kSleepGap};
};

}  // namespace bonko
