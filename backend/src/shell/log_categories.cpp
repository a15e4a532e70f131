#include "shell/log_categories.h"

Q_LOGGING_CATEGORY(lcPage, "bonko.page")
Q_LOGGING_CATEGORY(lcShell, "bonko.shell")
Q_LOGGING_CATEGORY(lcTray, "bonko.tray")
