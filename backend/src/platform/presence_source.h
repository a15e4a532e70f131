#pragma once

#include <memory>
#include <vector>

#include "core/presence_clock.h"

namespace bonko {

// What the session says about the user besides keyboard and mouse: idle
// inhibitors, a full-screen window, another program recording, a locked screen,
// waking from sleep. One implementation per source and platform.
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

// The sources this build knows for the running session.
std::unique_ptr<PresenceSource> makeSessionPresenceSource();

// Now, on the two clocks the presence clock compares.
PresenceTime presenceTimeNow();

}  // namespace bonko
