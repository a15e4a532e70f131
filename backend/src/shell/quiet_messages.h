#pragma once

namespace bonko {

// Standard error carries only the backend's own few lines: the toolkit's
// diagnostics are dropped unless BONKO_DEBUG is set. Fatal messages always pass.
void installQuietMessageHandler();

}  // namespace bonko
