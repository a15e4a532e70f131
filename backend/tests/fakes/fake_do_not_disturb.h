#pragma once

#include "core/do_not_disturb.h"

namespace bonko {

// The desktop's Do Not Disturb as the test sets it.
class FakeDoNotDisturb final : public DoNotDisturbSource {
 public:
  bool isOn() override { return on; }

  bool on = false;
};

}  // namespace bonko
