#include "lib/log_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/utf8_path.h"

namespace bonko {
namespace {

std::string describe(const std::error_code& error) { return error.message(); }

std::string lastSystemError() {
  return errno != 0 ? std::string(std::strerror(errno)) : std::string("write failed");
}

}  // namespace

LogFile::LogFile(Options options) : options_(std::move(options)) {}

bool LogFile::stopped() const {
  const std::lock_guard lock(mutex_);
  return stopped_;
}

void LogFile::write(LogLevel level, std::string_view category, std::string_view message) {
  {
    const std::lock_guard lock(mutex_);
    if (stopped_) return;
    // Under the lock, so that the lines' times never go backwards.
    const std::string line = formatLogLine(options_.timestamp(), level, category, message);
    if ((file_.is_open() || openLocked()) &&
        (!logNeedsRotation(bytes_, line.size(), options_.rotateAtBytes) || rotateLocked())) {
      errno = 0;
      file_.write(line.data(), static_cast<std::streamsize>(line.size()));
      file_.flush();
      if (file_) {
        bytes_ += line.size();
      } else {
        stopLocked(lastSystemError());
      }
    }
  }
  sayStoppedOnce();
}

void LogFile::sayStoppedOnce() {
  std::string line;
  {
    const std::lock_guard lock(mutex_);
    line.swap(stoppedLine_);
  }
  if (!line.empty() && options_.sayStopped) options_.sayStopped(line);
}

bool LogFile::openLocked() {
  if (options_.path.empty()) {
    stopLocked("no state folder is known");
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(options_.path.parent_path(), error);
  if (error) {
    stopLocked(describe(error));
    return false;
  }
  errno = 0;
  file_.open(options_.path, std::ios::binary | std::ios::app);
  if (!file_.is_open()) {
    stopLocked(lastSystemError());
    return false;
  }
  // Not a regular file (a device, say): nothing to rotate.
  const auto size = std::filesystem::file_size(options_.path, error);
  bytes_ = error ? 0 : size;
  return true;
}

bool LogFile::rotateLocked() {
  file_.close();
  std::filesystem::path previous = options_.path;
  previous += ".1";
  std::error_code error;
  // Renaming over an existing file is refused on some systems.
  std::filesystem::remove(previous, error);
  std::filesystem::rename(options_.path, previous, error);
  if (error) {
    stopLocked(describe(error));
    return false;
  }
  return openLocked();
}

void LogFile::stopLocked(const std::string& reason) {
  stopped_ = true;
  file_.close();
  stoppedLine_ = "bonko: cannot write the log file " + utf8FromPath(options_.path) + " (" + reason +
                 "); nothing more is written to it";
}

std::filesystem::path xdgStateFolder(std::string_view xdgStateHome, std::string_view home) {
  // Absolute in the POSIX sense, whatever system runs this.
  if (xdgStateHome.starts_with('/')) return pathFromUtf8(xdgStateHome);
  if (home.empty()) return {};
  return pathFromUtf8(home) / ".local" / "state";
}

}  // namespace bonko
