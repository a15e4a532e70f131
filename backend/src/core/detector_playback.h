#pragma once

#include "core/app_handle.h"

namespace bonko {

// What both detectors do on a trigger: play one entry of the sound list picked at
// random, or the default sound when the list is empty (or its lock poisoned).
// Runs on the detector's thread and returns at once. A sound that is found and
// queued is also told to the visual alert as `cause` (from whichever thread looked
// it up); a failure is ignored. While the detectors are held (`FeatureState`)
// nothing plays and nothing is told.
void playForDetector(const AppHandle& app, AlertCause cause);

}  // namespace bonko
