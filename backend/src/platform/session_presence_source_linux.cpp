#include "platform/dbus/presence_dbus.h"
#include "platform/presence_source.h"
#include "platform/pulse/call_presence_pulse.h"
#include "platform/x11/fullscreen_presence_x11.h"

namespace bonko {

std::unique_ptr<PresenceSource> makeSessionPresenceSource() {
  std::vector<std::unique_ptr<PresenceSource>> sources;
  sources.push_back(makeDesktopPresenceSource());
  sources.push_back(makePulseCallPresenceSource());
  sources.push_back(makeX11FullscreenPresenceSource());
  return std::make_unique<PresenceSources>(std::move(sources));
}

}  // namespace bonko
