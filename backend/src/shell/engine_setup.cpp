#include "shell/engine_setup.h"

#include <unistd.h>

#include <QByteArray>

namespace bonko {

void configureWebEngine() {
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  // The nag loop lives in the page and must tick once a second while the window
  // is hidden, for hours: the engine would otherwise slow a hidden page's timers
  // to once a second at best, and after five minutes to about once a minute.
  flags += " --disable-background-timer-throttling";
  flags += " --disable-renderer-backgrounding";
  flags += " --disable-backgrounding-occluded-windows";
  flags += " --disable-features=IntensiveWakeUpThrottling";
  // The page never needs more than one renderer; keep the footprint of a
  // program that sits in the tray all day small.
  flags += " --renderer-process-limit=1";
  // Only the engine's own fatal errors may reach standard error.
  flags += " --log-level=3";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());

  // The engine's sandbox refuses to start as root; root means a test machine or
  // a container, where the sandbox is not available anyway.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace bonko
