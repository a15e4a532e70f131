#include "shell/tray_host_watch.h"

namespace bonko {

// The notification area is part of the shell and always there; when Explorer
// restarts, the toolkit's tray icon puts itself back on its own.
struct TrayHostWatch::Platform {};

TrayHostWatch::TrayHostWatch(QObject* parent) : QObject(parent) {}

TrayHostWatch::~TrayHostWatch() = default;

bool TrayHostWatch::hostPresent() const { return true; }

}  // namespace bonko
