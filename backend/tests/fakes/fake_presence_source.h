#pragma once

#include "core/presence.h"

namespace bonko {

// Reports whatever the test sets; remembers what it was last asked for.
class FakePresenceSource final : public PresenceSource {
 public:
  PresenceSignals current(const PresenceSwitches& wanted) override {
    lastWanted = wanted;
    return now;
  }

  PresenceSignals now;
  PresenceSwitches lastWanted;
};

}  // namespace bonko
