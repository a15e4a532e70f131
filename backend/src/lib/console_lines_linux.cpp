#include <cstdlib>

#include "lib/console_lines.h"
#include "lib/log_file.h"

namespace bonko {

// Standard error reaches the terminal, the journal or the session's log.
void fatal(const std::string& message) {
  printLine(message);
  std::_Exit(kStartFailureExitCode);
}

std::filesystem::path logFilePath() {
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  const std::filesystem::path folder = xdgStateFolder(stateHome ? stateHome : "", home ? home : "");
  return folder.empty() ? folder : folder / "bonko" / "bonko.log";
}

}  // namespace bonko
