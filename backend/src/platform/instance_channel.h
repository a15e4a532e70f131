#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace bonko {

// The one-instance channel as the system carries it, and who may be at its other
// end: only processes of this user's (on Windows, in this log-in session too).
// A Unix socket in a folder only the user may enter, the peer's credentials read
// from the socket on both ends; on Windows a named pipe named after the user's
// SID and session, only the user's SID in its DACL, remote clients refused, the
// server's first instance made by us, and the client checking the server's
// process before it says anything.

// A connection as the system numbers it: a socket on Unix, a pipe handle on
// Windows. Whoever holds it closes it (Qt's local socket, once it adopts it).
using ChannelHandle = std::intptr_t;

struct ChannelPlace {
  std::filesystem::path lockFile;
  // Unix: the socket's path; Windows: the pipe's name (\\.\pipe\...).
  std::string address;
};
// No private place can be had: the reason, for a line a person reads.
struct NoChannelPlace {
  std::string reason;
};
std::variant<ChannelPlace, NoChannelPlace> channelPlace(std::string_view applicationId);

// Listens until destroyed; connections are handed over on its own thread.
class ChannelListener {
 public:
  virtual ~ChannelListener() = default;
};
struct ListenHandlers {
  // A connection from this user's process; the handler owns it from then on.
  std::function<void(ChannelHandle)> accepted;
  // A connection that was closed unread, and why.
  std::function<void(const std::string&)> refused;
};
// The place must be ours: the caller holds the instance lock.
std::variant<std::unique_ptr<ChannelListener>, std::string> listenOnChannel(
    const ChannelPlace& place, ListenHandlers handlers);

struct ChannelConnected {
  ChannelHandle handle;
};
// Nothing listens (or every instance is busy): maybe not yet, maybe no more.
struct ChannelNotListening {};
// Something answered that is not the instance: nothing was sent to it.
struct ChannelWrongPeer {
  std::string reason;
};
using ChannelConnectOutcome = std::variant<ChannelConnected, ChannelNotListening, ChannelWrongPeer>;
// Connects to the process that holds the instance lock, `instancePid`, and no other.
ChannelConnectOutcome connectToChannel(const ChannelPlace& place, std::int64_t instancePid);

// The checks each end makes, on their own for the tests: nothing when the peer
// is acceptable, else why not.
std::optional<std::string> refusedClient(ChannelHandle connection);
std::optional<std::string> refusedServer(ChannelHandle connection, std::int64_t instancePid);

// Closes a connection nobody took over.
void closeChannelHandle(ChannelHandle connection);

}  // namespace bonko
