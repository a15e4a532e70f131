#pragma once

#include <memory>

#include "core/idle_source.h"

namespace bonko {

// GetLastInputInfo against GetTickCount.
std::unique_ptr<IdleSource> makeWin32IdleSource();

}  // namespace bonko
