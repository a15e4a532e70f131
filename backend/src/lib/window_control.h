#pragma once

namespace bonko {

// What the command handlers may do to the window that called them. Failures are
// the implementation's to swallow: callers never act on them.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual void show() = 0;
  virtual void unminimize() = 0;
  virtual void focus() = 0;
};

}  // namespace bonko
