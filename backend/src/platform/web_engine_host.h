#pragma once

namespace bonko {

// What the web engine's start-up settings depend on in the system. One
// implementation per platform.

// Whether a GPU this user may draw with is there; without one the page is drawn
// in plain software.
bool gpuDrawingAvailable();

// Whether the engine's sandbox cannot start for this process, so the engine must
// run without it.
bool engineSandboxUnavailable();

}  // namespace bonko
