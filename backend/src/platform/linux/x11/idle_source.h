#pragma once

#include <memory>

#include "core/idle_source.h"

namespace bonko {

// The XScreenSaver extension's idle counter on the X display of the session.
// nullptr when no display can be opened or the extension is missing.
std::unique_ptr<IdleSource> makeX11IdleSource();

}  // namespace bonko
