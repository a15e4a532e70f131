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
  // Grows the window and its page to `percent` (one of `kInterfaceSizes`) of the
  // designed size, cut to the screen's height.
  virtual void setInterfaceSize(int percent) = 0;
  // While wanted, a window that is open but not the active one asks the desktop for
  // the user's attention (its task bar entry is marked or flashes); a closed window
  // stays closed. Withdrawn when no longer wanted, wherever the user came back.
  virtual void setAttention(bool wanted) = 0;
};

// What opening the window means, from the tray or from the page: shown,
// restored if it was minimised, and given the focus, in that order.
inline void bringForward(WindowControl& window) {
  window.show();
  window.unminimize();
  window.focus();
}

}  // namespace bonko
