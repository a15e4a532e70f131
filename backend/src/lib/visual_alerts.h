#pragma once

#include <cstdint>

#include "core/desktop_notifier.h"
#include "core/tray_control.h"
#include "core/visual_alert.h"
#include "core/window_control.h"

namespace bonko {

// Carries out the "Visual alert" rules (`core/visual_alert`) on the desktop's
// notifications, the tray and the window, which asks for attention wherever the
// tray does. The notifier or the tray may be missing (no notifier on this desktop,
// no tray host yet); the tray that comes later is told whether to ask for
// attention. Main thread only.
class VisualAlerts {
 public:
  VisualAlerts(DesktopNotifier* notifier, WindowControl& window)
      : notifier_(notifier), window_(window) {}

  void attachTray(TrayControl* tray);
  void setEnabled(bool enabled);
  void nag(std::uint64_t awaySeconds);
  void detectorSounded(AlertCause cause);
  void awayTimeAnswered(std::uint64_t seconds);
  void userBack();

 private:
  void apply(const AlertStep& step, const AlertText& text = {});

  VisualAlert rules_;
  DesktopNotifier* notifier_;
  WindowControl& window_;
  TrayControl* tray_ = nullptr;
  bool attention_ = false;
};

}  // namespace bonko
