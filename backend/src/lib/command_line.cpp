#include "lib/command_line.h"

#include <string_view>

#include "core/autostart_entry.h"

namespace bonko {

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == kAutostartArgument) line.startInTray = true;
  }
  return line;
}

}  // namespace bonko
