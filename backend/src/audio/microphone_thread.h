#pragma once

#include "core/app_handle.h"

namespace bonko {

// The microphone thread's body: holds capture from the default input while slap
// detection is on, and sleeps on the switch while it is off. Never returns.
void runMicrophoneThread(AppHandle app);

}  // namespace bonko
