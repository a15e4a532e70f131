#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/sound_output.h"

namespace bonko {

// The system's active output endpoints, by endpoint id and friendly name, in the
// system's order; or, when they cannot be read, the failing call for the log.
struct EndpointList {
  std::vector<OutputDevice> endpoints;
  std::string error;
};
// Reads them now, on the calling thread.
EndpointList listOutputEndpoints();

// Follows the output endpoints for as long as it lives: the system calls its
// notification client on a thread of its own whenever one is added, removed,
// enabled or disabled, renamed, or made the default, and the client only marks
// the list stale and wakes the watch's thread, which lists them again there.
class EndpointWatch {
 public:
  struct Snapshot {
    std::vector<OutputDevice> endpoints;
    // Goes up with each change the system reported, the default's too.
    std::uint64_t changes = 0;
  };
  using Changed = std::function<void(const std::vector<OutputDevice>& endpoints)>;
  using Log = std::function<void(const std::string& line)>;

  // Lists the endpoints before returning. `changed` is called on the watch's
  // thread with each list that differs from the one before; `log` with what
  // fails, on either thread.
  EndpointWatch(Changed changed, Log log);
  ~EndpointWatch();
  EndpointWatch(const EndpointWatch&) = delete;
  EndpointWatch& operator=(const EndpointWatch&) = delete;

  Snapshot snapshot() const;
  // False when the system's notifications could not be had: the list is then
  // the one read at the start.
  bool following() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace bonko
