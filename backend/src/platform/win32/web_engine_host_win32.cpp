#include "platform/web_engine_host.h"

namespace bonko {

// Windows always has a Direct3D device, if need be the system's software one,
// which the engine uses through ANGLE.
bool gpuDrawingAvailable() { return true; }

// The engine's sandbox works for every user, administrators included.
bool engineSandboxUnavailable() { return false; }

}  // namespace bonko
