#include "platform/linux/xdg_autostart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/autostart_entry.h"
#include "platform/posix/file_descriptor.h"

namespace bonko {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::string describe(const std::filesystem::path& path, const std::error_code& error) {
  return path.string() + ": " + error.message();
}

}  // namespace

XdgAutostart::XdgAutostart(const std::filesystem::path& configHome, AutostartProgram program)
    : entry_(configHome / "autostart" / (program.applicationId + ".desktop")),
      program_(std::move(program)) {}

std::variant<bool, std::string> XdgAutostart::isEnabled() {
  std::error_code error;
  if (!std::filesystem::exists(entry_, error)) {
    if (error) return describe(entry_, error);
    return false;
  }
  std::ifstream file(entry_, std::ios::binary);
  if (!file) return describe(entry_, std::error_code(errno, std::generic_category()));
  std::ostringstream text;
  text << file.rdbuf();
  return xdgAutostartEntryActive(text.str());
}

std::optional<std::string> XdgAutostart::setEnabled(bool enabled) {
  return enabled ? write() : remove();
}

std::optional<std::string> XdgAutostart::write() {
  const std::string& program = program_.executable.native();
  if (auto refusal = xdgAutostartRefusal(program)) return refusal;
  const auto text =
      xdgAutostartEntry(program, program_.name, program_.comment, program_.applicationId);
  if (!text) return "the program's name cannot be written into an autostart entry";
  std::error_code error;
  std::filesystem::create_directories(entry_.parent_path(), error);
  if (error) return describe(entry_.parent_path(), error);

  // Written beside the entry and renamed over it, so the session never reads half
  // an entry, and a link a desktop left there is replaced by a file of our own.
  // The temporary name is made afresh, never opened through a link or a file
  // someone else put there: one left by a write that was cut short goes first.
  std::filesystem::path temporary = entry_;
  temporary += ".new";
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
    return describe(temporary, lastError());
  }
  FileDescriptor file(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file.valid()) return describe(temporary, lastError());
  int writeError = writeAll(file.get(), *text);
  if (writeError == 0 && (::fsync(file.get()) != 0 || file.closeChecked() != 0)) writeError = errno;
  if (writeError != 0) {
    ::unlink(temporary.c_str());
    return describe(temporary, std::error_code(writeError, std::generic_category()));
  }
  if (::rename(temporary.c_str(), entry_.c_str()) != 0) {
    const std::error_code renameError = lastError();
    ::unlink(temporary.c_str());
    return describe(entry_, renameError);
  }
  return std::nullopt;
}

std::optional<std::string> XdgAutostart::remove() {
  std::error_code error;
  std::filesystem::remove(entry_, error);
  if (error) return describe(entry_, error);
  return std::nullopt;
}

std::filesystem::path programFileFromLink(const std::filesystem::path& exeLink) {
  std::error_code error;
  std::filesystem::path file = std::filesystem::read_symlink(exeLink, error);
  if (error) return {};
  constexpr std::string_view kDeleted = " (deleted)";
  const std::string& name = file.native();
  if (name.ends_with(kDeleted) && !std::filesystem::exists(file, error)) {
    return name.substr(0, name.size() - kDeleted.size());
  }
  return file;
}

std::filesystem::path xdgConfigHome() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    return config;
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / ".config";
}

}  // namespace bonko
