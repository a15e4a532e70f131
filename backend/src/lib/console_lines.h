#pragma once

#include <filesystem>
#include <string>

#include "core/log_line.h"

namespace bonko {

// The exit code of a start that could not build what the program needs.
inline constexpr int kStartFailureExitCode = 101;

// One line on standard error, written at once; also in the log while a
// StandardErrorInLog exists.
void printLine(const std::string& line);

// While it exists, printLine's lines also go to `log`, as warnings of "bonko.app".
class StandardErrorInLog {
 public:
  explicit StandardErrorInLog(LogSink& log);
  ~StandardErrorInLog();
  StandardErrorInLog(const StandardErrorInLog&) = delete;
  StandardErrorInLog& operator=(const StandardErrorInLog&) = delete;
};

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
