// What the desktop says of contrast: GNOME (and the desktops built on its
// settings) has one high-contrast switch for the whole desktop, in GSettings.
// KDE has no such switch, only colour schemes with more contrast or less; there
// GNOME's switch, left over from another desktop of the same account, says
// nothing of what the user sees.

#include <cstdlib>
#include <optional>

#include "core/motion_setting.h"
#include "platform/linux/gsettings_value.h"
#include "platform/platform.h"

namespace bonko {

bool desktopAsksForMoreContrast() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  if (desktops && isKdeDesktop(desktops)) return false;
  return gsettingsBoolean("org.gnome.desktop.a11y.interface", "high-contrast").value_or(false);
}

}  // namespace bonko
