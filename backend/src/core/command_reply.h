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

// Where an operation that waits delivers its one answer, later: on the thread that
// asked when it waits on the user (the dialog), on the lookup's own thread for a
// sound (`play_sound`), so whoever hands one in must take it from any thread.
using ReplySink = std::function<void(CommandReply)>;

}  // namespace bonko
