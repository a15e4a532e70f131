#include "platform/linux/x11/idle_source.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace bonko {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};

class X11IdleSource final : public IdleSource {
 public:
  explicit X11IdleSource(DisplayHandle display) : display_(std::move(display)) {}

  std::optional<std::uint64_t> idleMilliseconds() override {
    std::unique_ptr<XScreenSaverInfo, XFreeDeleter> info(XScreenSaverAllocInfo());
    if (!info) return std::nullopt;
    if (!XScreenSaverQueryInfo(display_.get(), DefaultRootWindow(display_.get()), info.get())) {
      return std::nullopt;
    }
    return info->idle;
  }

 private:
  DisplayHandle display_;
};

}  // namespace

std::unique_ptr<IdleSource> makeX11IdleSource() {
  // A connection of our own: the toolkit's may not be X11 at all (Wayland), and
  // this one is only ever used from the thread that answers get_idle_time.
  DisplayHandle display(XOpenDisplay(nullptr));
  if (!display) return nullptr;
  int eventBase = 0;
  int errorBase = 0;
  if (!XScreenSaverQueryExtension(display.get(), &eventBase, &errorBase)) return nullptr;
  return std::make_unique<X11IdleSource>(std::move(display));
}

}  // namespace bonko
