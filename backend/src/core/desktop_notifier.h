#pragma once

#include "core/visual_alert.h"

namespace bonko {

// The desktop's notifications, one at a time: each `show` replaces the one this
// program showed before, `withdraw` takes it away. Main thread only; a desktop
// without a notification service is the implementation's to log and live with.
class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  virtual void show(const AlertText& text) = 0;
  virtual void withdraw() = 0;
};

}  // namespace bonko
