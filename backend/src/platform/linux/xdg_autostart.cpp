#include "platform/linux/xdg_autostart.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/autostart_entry.h"

namespace bonko {
namespace {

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
  const auto text = xdgAutostartEntry(program_.executable.string(), program_.name, program_.comment,
                                      program_.applicationId);
  if (!text) return "the program's path cannot be written into an autostart entry";
  std::error_code error;
  std::filesystem::create_directories(entry_.parent_path(), error);
  if (error) return describe(entry_.parent_path(), error);

  // Written beside the entry and renamed over it, so the session never reads half
  // an entry, and a link a desktop left there is replaced by a file of our own.
  std::filesystem::path temporary = entry_;
  temporary += ".new";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) return describe(temporary, std::error_code(errno, std::generic_category()));
    file << *text;
    file.flush();
    if (!file) {
      const std::error_code writeError(errno, std::generic_category());
      std::filesystem::remove(temporary, error);
      return describe(temporary, writeError);
    }
  }
  std::filesystem::rename(temporary, entry_, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return describe(entry_, error);
  }
  return std::nullopt;
}

std::optional<std::string> XdgAutostart::remove() {
  std::error_code error;
  std::filesystem::remove(entry_, error);
  if (error) return describe(entry_, error);
  return std::nullopt;
}

std::filesystem::path xdgConfigHome() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    return config;
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / ".config";
}

}  // namespace bonko
