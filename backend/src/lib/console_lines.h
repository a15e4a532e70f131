#pragma once

#include <filesystem>
#include <string>

namespace bonko {

// The exit code of a start that could not build what the program needs.
inline constexpr int kStartFailureExitCode = 101;

// One line on standard error, written at once.
void printLine(const std::string& line);

// Ends the process with the message on standard error; on Windows, where a
// program started from the desktop has none, also in a message box.
[[noreturn]] void fatal(const std::string& message);

// Where the log is kept: bonko.log in the user's state folder (on Linux
// $XDG_STATE_HOME/bonko, by default ~/.local/state/bonko; on Windows the local
// application data folder). Empty when no such folder is known. Needs the
// application's name set.
std::filesystem::path logFilePath();

// Now in local time with its offset from UTC, to the millisecond, for the log.
std::string localTimestamp();

}  // namespace bonko
