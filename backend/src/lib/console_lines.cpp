#include "lib/console_lines.h"

#include <cstdio>
#include <cstdlib>

namespace bonko {

void printLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void fatal(const std::string& message) {
  printLine(message);
  std::_Exit(kStartFailureExitCode);
}

}  // namespace bonko
