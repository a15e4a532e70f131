#pragma once

namespace bonko {

// What the program is told when it starts. The autostart entry is the only
// caller that passes anything.
struct CommandLine {
  // --minimized: start in the tray, the window hidden until the user opens it.
  bool startInTray = false;
};

// Unknown arguments are ignored, as a desktop may add its own.
CommandLine parseCommandLine(int argc, char** argv);

}  // namespace bonko
