#pragma once

namespace bonko {

// The desktop's one switch for "leave me alone". One implementation per desktop
// and platform (platform/); each listens for the desktop's change notification
// and answers from what it last heard, so asking never waits on another program.
// Main thread only.
class DoNotDisturbSource {
 public:
  virtual ~DoNotDisturbSource() = default;

  // Whether the desktop's Do Not Disturb is on, as last heard; false when the
  // desktop has none or has not said.
  virtual bool isOn() = 0;
};

}  // namespace bonko
