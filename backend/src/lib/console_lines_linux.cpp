#include <cstdlib>

#include "lib/console_lines.h"

namespace bonko {

// Standard error reaches the terminal, the journal or the session's log.
void fatal(const std::string& message) {
  printLine(message);
  std::_Exit(kStartFailureExitCode);
}

}  // namespace bonko
