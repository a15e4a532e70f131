#pragma once

#include <string>

namespace bonko {

// The exit code of a start that could not build what the program needs.
inline constexpr int kStartFailureExitCode = 101;

// One line on standard error, written at once.
void printLine(const std::string& line);

// Ends the process with the message on standard error.
[[noreturn]] void fatal(const std::string& message);

}  // namespace bonko
