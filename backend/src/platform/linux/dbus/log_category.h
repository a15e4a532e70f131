#pragma once

#include <QLoggingCategory>

// "bonko.dbus": the desktop's D-Bus services and the session bus itself.
Q_DECLARE_LOGGING_CATEGORY(lcDbus)
