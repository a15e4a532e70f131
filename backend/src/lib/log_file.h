#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/log_line.h"

namespace bonko {

// Past this size the log is moved to "<name>.1" (replacing the previous one)
// and a new file begins: at most twice this on disk.
inline constexpr std::uint64_t kLogRotateAtBytes = 256 * 1024;

// The log a user can attach to a report, written line by line from any thread.
// Each line is on disk (flushed to the system) when write() returns. A folder
// that cannot be made, a file that cannot be written, a full disk: the file is
// closed, the failure is said once through `sayStopped`, and later lines are
// dropped; the program goes on.
class LogFile final : public LogSink {
 public:
  struct Options {
    std::filesystem::path path;
    std::uint64_t rotateAtBytes = kLogRotateAtBytes;
    std::function<std::string()> timestamp;  // now, in local time
    std::function<void(const std::string&)> sayStopped;
  };

  explicit LogFile(Options options);

  void write(LogLevel level, std::string_view category, std::string_view message) override;

  bool stopped() const;
  const std::filesystem::path& path() const { return options_.path; }

 private:
  bool openLocked();
  bool rotateLocked();
  void stopLocked(const std::string& reason);
  void sayStoppedOnce();

  const Options options_;
  mutable std::mutex mutex_;
  std::ofstream file_;
  std::uint64_t bytes_ = 0;
  bool stopped_ = false;
  std::string stoppedLine_;  // said once, outside the lock: it may come back here
};

// The user's state folder by the XDG rules: $XDG_STATE_HOME when it is an
// absolute path, else ~/.local/state; empty when neither is known.
std::filesystem::path xdgStateFolder(std::string_view xdgStateHome, std::string_view home);

}  // namespace bonko
