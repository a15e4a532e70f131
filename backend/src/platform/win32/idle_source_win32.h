#pragma once

#include <memory>

#include "platform/idle_source.h"

namespace bonko {

// GetLastInputInfo against GetTickCount.
std::unique_ptr<IdleSource> makeWin32IdleSource();

}  // namespace bonko
