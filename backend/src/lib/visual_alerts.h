#pragma once

#include <cstdint>

#include "core/desktop_notifier.h"
#include "core/tray_control.h"
#include "core/visual_alert.h"

namespace bonko {

// Carries out the "Visual alert" rules (`core/visual_alert`) on the desktop's
// notifications and the tray. Either may be missing (no notifier on this desktop,
// no tray host yet); the tray that comes later is told whether to ask for
// attention. Main thread only.
class VisualAlerts {
 public:
  explicit VisualAlerts(DesktopNotifier* notifier) : notifier_(notifier) {}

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
  TrayControl* tray_ = nullptr;
  bool attention_ = false;
};

}  // namespace bonko
