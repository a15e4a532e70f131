#pragma once

#include <ctime>

#include "core/working_hours.h"

namespace bonko {

// `when` on the local wall clock, in the zone TZ or /etc/localtime names at this
// moment (read again if either changed since the last call). Main thread only.
LocalMoment localMomentAt(std::time_t when);

}  // namespace bonko
