#include <cstdlib>
#include <string_view>

#include "platform/dbus/idle_source_dbus.h"
#include "platform/idle_source_chooser.h"
#include "platform/wayland/idle_source_wayland.h"
#include "platform/x11/idle_source_x11.h"

namespace bonko {
namespace {

bool isWaylandSession() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  if (type && std::string_view(type) == "wayland") return true;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display && *display;
}

}  // namespace

std::unique_ptr<IdleSource> makeSessionIdleSource() {
  std::vector<std::unique_ptr<IdleSource>> candidates;
  if (isWaylandSession()) {
    // Under Wayland the X server (XWayland) only sees input aimed at X clients,
    // so its counter would run on while the user types elsewhere: ask the
    // compositor first (its idle notification also honours idle inhibitors),
    // then the desktop's bus services.
    candidates.push_back(makeWaylandIdleSource());
    candidates.push_back(makeMutterIdleSource());
    candidates.push_back(makeScreenSaverIdleSource());
    candidates.push_back(makeX11IdleSource());
  } else {
    candidates.push_back(makeX11IdleSource());
    candidates.push_back(makeMutterIdleSource());
    candidates.push_back(makeScreenSaverIdleSource());
  }
  return std::make_unique<IdleSourceChooser>(std::move(candidates));
}

}  // namespace bonko
