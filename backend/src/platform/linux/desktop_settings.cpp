// What the desktop asks of programs for those who cannot hear: GNOME's visual bell.
#include "platform/linux/gsettings_value.h"
#include "platform/platform.h"

namespace bonko {

bool desktopShowsSounds() {
  return gsettingsBoolean("org.gnome.desktop.wm.preferences", "visual-bell").value_or(false);
}

}  // namespace bonko
