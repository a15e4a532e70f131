#pragma once

#include "core/app_handle.h"

namespace bonko {

// What both detectors do on a trigger: play one entry of the sound list picked at
// random, or the default sound when the list is empty (or its lock poisoned).
// Runs on the detector's thread and returns at once. A sound that is found and
// queued is also told to the visual alert as `cause` (from whichever thread looked
// it up); a failure is ignored.
void playForDetector(const AppHandle& app, AlertCause cause);

}  // namespace bonko
