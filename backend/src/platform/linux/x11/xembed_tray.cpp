#include "platform/platform.h"

// After every header of this program's: Xlib defines plain words such as `None`
// as macros.
#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace bonko {

bool xembedTrayPresent() {
  struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
  };
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return false;
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display.get()));
  const Atom atom = XInternAtom(display.get(), selection.c_str(), True);
  return atom != None && XGetSelectionOwner(display.get(), atom) != None;
}

}  // namespace bonko
