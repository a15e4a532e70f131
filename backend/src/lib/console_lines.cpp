#include "lib/console_lines.h"

#include <cstdio>

namespace bonko {

void printLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace bonko
