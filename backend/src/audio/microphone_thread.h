#pragma once

#include <functional>
#include <string>

#include "core/app_handle.h"

namespace bonko {

// The microphone thread's body: holds capture from the default input while slap
// detection is on, and sleeps on the switch while it is off. Never returns. A
// stream that fails is reported as "Mic stream error: …" through `printError`.
void runMicrophoneThread(AppHandle app, std::function<void(const std::string& line)> printError);

}  // namespace bonko
