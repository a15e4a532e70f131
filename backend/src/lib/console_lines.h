#pragma once

#include <string>

namespace bonko {

// The exit code of a start that could not build what the program needs.
inline constexpr int kStartFailureExitCode = 101;

// One line on standard error, written at once.
void printLine(const std::string& line);

// Ends the process with the message on standard error; on Windows, where a
// program started from the desktop has none, also in a message box.
[[noreturn]] void fatal(const std::string& message);

}  // namespace bonko
