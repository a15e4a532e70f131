#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/command_handlers.h"

namespace bonko {

// One answer per call: a JSON value, or the error string the page receives.
struct CommandReply {
  bool ok = false;
  nlohmann::json value;
  std::string error;

  static CommandReply success(nlohmann::json value) { return {true, std::move(value), {}}; }
  static CommandReply failure(std::string error) { return {false, nullptr, std::move(error)}; }
};

inline constexpr std::string_view kMainWindowLabel = "main";

// Routes one call from the page of the window `windowLabel`. Operation names are
// matched exactly (case and blanks count); only the main window is granted
// anything; arguments are decoded in full before a handler runs.
CommandReply dispatchCommand(std::string_view windowLabel, std::string_view operation,
                             std::string_view argsJson, CommandHandlers& handlers);

}  // namespace bonko
