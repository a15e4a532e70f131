#pragma once

#include <string_view>

#include "core/log_line.h"

namespace bonko {

// Where platform code with no logging of its own (Win32's, built without the GUI
// toolkit) writes what fails: a function the program sets at start. Any thread;
// lines written while none is set are dropped.
using PlatformLogWriter = void (*)(LogLevel level, std::string_view message);

void platformLog(LogLevel level, std::string_view message);

// Sets the writer for as long as it lives.
class PlatformLogScope {
 public:
  explicit PlatformLogScope(PlatformLogWriter writer);
  ~PlatformLogScope();
  PlatformLogScope(const PlatformLogScope&) = delete;
  PlatformLogScope& operator=(const PlatformLogScope&) = delete;
};

}  // namespace bonko
