#pragma once

#include <QLoggingCategory>

// The window shell's areas in the log. Warnings and errors are written by
// default; QT_LOGGING_RULES (e.g. "bonko.*.debug=true") or --verbose show more.
Q_DECLARE_LOGGING_CATEGORY(lcPage)   // "bonko.page": the page's console
Q_DECLARE_LOGGING_CATEGORY(lcShell)  // "bonko.shell": window, engine, bridge
Q_DECLARE_LOGGING_CATEGORY(lcTray)   // "bonko.tray": the tray icon and its hosts
