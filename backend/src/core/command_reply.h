#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace bonko {

// One answer per call: a JSON value, or the error string the page receives.
struct CommandReply {
  bool ok = false;
  nlohmann::json value;
  std::string error;

  static CommandReply success(nlohmann::json value) { return {true, std::move(value), {}}; }
  static CommandReply failure(std::string error) { return {false, nullptr, std::move(error)}; }
};

// Where an operation that waits on the user delivers its one answer, later, on the
// thread that asked.
using ReplySink = std::function<void(CommandReply)>;

}  // namespace bonko
