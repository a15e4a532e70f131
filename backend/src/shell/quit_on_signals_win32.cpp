#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>

#include "shell/quit_on_signals.h"

namespace bonko {
namespace {

// The console's handler runs on a thread of its own that the system starts for
// each event; it only ever reads these two, set on the main thread.
std::atomic<bool> handlerInstalled{false};
// Set once the window and its profile are gone (this object is destroyed last).
std::atomic<bool> shutDownDone{false};

// For a closed console, log-off and shut-down the system ends the process as
// soon as the handler returns (or after about 5 s): hold it until the event loop
// has ended and the page's storage is written, a little under that limit.
constexpr DWORD kWaitForShutDownMs = 4500;
constexpr DWORD kPollMs = 50;

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (!handlerInstalled.load()) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  if (auto* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(
        app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  for (DWORD waited = 0; waited < kWaitForShutDownMs && !shutDownDone.load(); waited += kPollMs) {
    Sleep(kPollMs);
  }
  return TRUE;
}

}  // namespace

// A GUI program gets WM_QUERYENDSESSION / WM_ENDSESSION at log-off, which Qt
// turns into commitDataRequest and aboutToQuit (where the page and its profile
// are taken down, so storage is written before the system ends the process); the
// console events reach it only when it was started from a console, as during
// development and in tests.
struct QuitOnSignals::Platform {
  Platform() {
    shutDownDone = false;
    handlerInstalled = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != FALSE;
  }
  ~Platform() {
    shutDownDone = true;
    if (handlerInstalled.exchange(false)) SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  }
};

QuitOnSignals::QuitOnSignals(QObject* parent)
    : QObject(parent), platform_(std::make_unique<Platform>()) {}

QuitOnSignals::~QuitOnSignals() = default;

}  // namespace bonko
