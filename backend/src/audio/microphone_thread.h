#pragma once

#include "lib/app_handle.h"

namespace bonko {

// The microphone thread's body: opens the default input for slap detection.
void runMicrophoneThread(AppHandle app);

}  // namespace bonko
