#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace bonko {

// Starting the program with the user's session. Nothing here ever runs unless
// the user asks: the program writes no entry of its own accord. One
// implementation per platform.
class Autostart {
 public:
  virtual ~Autostart() = default;

  // Whether the session will start the program, as it stands on disk now (the
  // user may have changed it elsewhere), or the error that kept it from being read.
  virtual std::variant<bool, std::string> isEnabled() = 0;

  // Writes or removes the entry; the error text is for the user.
  virtual std::optional<std::string> setEnabled(bool enabled) = 0;
};

// What the entry starts and how the desktop names it.
struct AutostartProgram {
  std::filesystem::path executable;  // the running program, absolute
  std::string applicationId;         // names the entry
  std::string name;
  std::string comment;
};

}  // namespace bonko
