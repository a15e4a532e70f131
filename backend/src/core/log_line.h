#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bonko {

enum class LogLevel { Debug, Info, Warning, Critical, Fatal };

// Where the log's lines go. The backend's areas write through this, from any
// thread; an implementation never throws and never blocks for long.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(LogLevel level, std::string_view category, std::string_view message) = 0;
};

// The longest message a line carries, in bytes after escaping; a page can print
// megabytes in one console call.
inline constexpr std::size_t kLogMessageMaxBytes = 4096;

// One line of the log file, with its line end: "timestamp level category message",
// the message without the line breaks it ends in.
// The message is escaped (backslash, control characters, DEL as \n, \t, \xNN) so
// that whatever it holds, one message stays one line; past kLogMessageMaxBytes it
// is cut at a character's start and says how much was left out.
std::string formatLogLine(std::string_view timestamp, LogLevel level, std::string_view category,
                          std::string_view message);

// Whether the file must be rotated before a line of `lineBytes` is added to
// `fileBytes` already there. A line longer than the limit alone still goes into
// an empty file.
inline bool logNeedsRotation(std::uint64_t fileBytes, std::size_t lineBytes,
                             std::uint64_t limitBytes) {
  return fileBytes > 0 && fileBytes + lineBytes > limitBytes;
}

}  // namespace bonko
