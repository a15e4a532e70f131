#pragma once

#include <QDBusConnection>

namespace bonko {

// The session bus as it is now. Qt's own connection never comes back once the
// bus daemon has gone (a crash, a restarted session); asked then, this connects
// again to the same address under a name of its own and hands out that
// connection from then on. While the bus is away, attempts are spaced out
// (half a second, doubling, at most half a minute) and the dead connection is
// returned: calls on it fail at once. A session that had no bus from the start
// is left without one. Main thread only.
QDBusConnection sessionBusNow();

}  // namespace bonko
