#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/quiet_reason.h"

namespace bonko {

// What a later start of Bonko asks of the one already running, over the
// one-instance channel: one short line of text each way. The channel is open to
// the same user only, but anything may write to it, so the running side reads
// these lines strictly and the starting side only ever sends what it parsed.
struct RemoteCommand {
  enum class Kind : std::uint8_t {
    Show,        // a start from the menu or a terminal: bring the window forward
    StayHidden,  // a start in the tray (log-in): nothing to show
    PauseFor,    // `seconds` from now
    PauseUntilTomorrow,
    Resume,
    Quit,
    Status,
  };
  Kind kind = Kind::Show;
  std::uint32_t seconds = 0;  // PauseFor only

  bool operator==(const RemoteCommand&) const = default;
};

// Longer than any request line; a peer that sends more without a line end is not
// a Bonko and is cut off.
inline constexpr std::size_t kMaxRemoteLineBytes = 64;

// A week: past that a pause is better called off and on again.
inline constexpr std::uint32_t kMaxPauseSeconds = 7 * 24 * 3600;

// The line, without its line end.
std::string remoteCommandLine(const RemoteCommand& command);
std::optional<RemoteCommand> parseRemoteCommand(std::string_view line);

// The length given to `--pause`: a whole number with a unit (90s, 30m, 2h), from
// one second up to a week, or "tomorrow".
std::optional<RemoteCommand> parsePauseLength(std::string_view text);

// The `pause_request` event's payload for a pause or resume command, as the page
// reads it; nothing for the other commands, which the page takes no part in.
inline constexpr std::string_view kPauseRequestEvent = "pause_request";
std::optional<std::string> pauseRequestPayload(const RemoteCommand& command);

// What the page last told the backend about itself.
struct PageStatus {
  bool isPaused = false;
  // A timed pause's end, milliseconds since the epoch.
  std::optional<std::int64_t> pausedUntilMs;
  std::uint64_t nagsToday = 0;

  bool operator==(const PageStatus&) const = default;
};

// The answer to `--status`: one line of JSON for status bars and scripts.
// `pausedUntil` is given as the caller formats the moment (local time with
// its offset), or null. `storage` is "failing" while the page's values do not
// reach the disk, "ok" otherwise.
std::string statusLine(const PageStatus& status, std::uint64_t idleSeconds,
                       const std::optional<std::string>& pausedUntil, bool storageFailing = false,
                       QuietReason quiet = QuietReason::None);

// Replies from the running program: "ok", "error <reason>", or a status line.
inline constexpr std::string_view kReplyOk = "ok";
inline constexpr std::string_view kReplyErrorPrefix = "error ";

// A reply as a later start takes it: only what a running Bonko says to that
// command, and nothing a terminal would act on (control characters, C1 or C0,
// malformed UTF-8); anything else is no reply at all.
struct RemoteReply {
  enum class Kind : std::uint8_t { Ok, Error, Status };
  Kind kind = Kind::Ok;
  std::string text;  // the error's reason, or the status line

  bool operator==(const RemoteReply&) const = default;
};
std::optional<RemoteReply> parseRemoteReply(const RemoteCommand& command, std::string_view line);

}  // namespace bonko
