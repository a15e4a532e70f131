#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/remote_command.h"

namespace bonko {

// What the program is told when it starts: to run (the autostart entry adds
// --minimized), or to pass one command to the Bonko already running and exit,
// or only to print something.
struct StartProgram {
  // --minimized: start in the tray, the window hidden until the user opens it.
  bool startInTray = false;
  // --verbose: the log also gets the program's debug and info lines.
  bool verbose = false;
};
struct SendToRunning {
  RemoteCommand command;
};
struct PrintAndExit {
  std::string text;  // with its line end
  bool toStandardError = false;
  int exitCode = 0;
};
using CommandLine = std::variant<StartProgram, SendToRunning, PrintAndExit>;

// Exit codes of a start that drives the running Bonko, for scripts.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNotRunning = 1;  // or it did not answer
inline constexpr int kExitBadArguments = 2;

// `args` without the program's name. Options of our own start with "--"; an
// unknown one is refused rather than guessed at, as a typo in a script must not
// quietly start a second program. Other arguments are left to Qt (its own
// "-platform", "-session" and the like) and otherwise ignored.
CommandLine parseCommandLine(std::span<const std::string_view> args, std::string_view version);

}  // namespace bonko
