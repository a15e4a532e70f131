/*
 * Rules over plain facts, with no call to the sound server or /proc: mayBeMedia() picks the
 * streams worth a level meter, countsAsMedia() adds how recently one was heard, and
 * parentProcessIn() supplies one step of the ancestry they match on.
 */
#include "platform/linux/pulse/media_streams.h"

#include <algorithm>
#include <charconv>

namespace bonko {

bool mayBeMedia(const PlaybackStreamFacts& stream, std::span<const std::int64_t> playingPlayers,
                std::int64_t ownProcessId) {
  // The empty check has to precede front() below.
  if (stream.corked || stream.muted || stream.processLine.empty()) return false;
  if (stream.processLine.front() == ownProcessId) return false;
  // A line of {210, 200} matches players {200}: helper 210 plays for its parent.
  return std::ranges::any_of(stream.processLine, [&](std::int64_t process) {
    return std::ranges::find(playingPlayers, process) != playingPlayers.end();
  });
}

bool countsAsMedia(const PlaybackStreamFacts& stream, std::span<const std::int64_t> playingPlayers,
                   std::int64_t ownProcessId) {
  // Exactly five seconds still counts.
  return stream.sinceAudible && *stream.sinceAudible <= kHeardWithin &&
         mayBeMedia(stream, playingPlayers, ownProcessId);
}

std::optional<std::int64_t> parentProcessIn(std::string_view statText) {
  // "<pid> (<name>) <state> <ppid> ..."
  const auto nameEnd = statText.rfind(')');
  if (nameEnd == std::string_view::npos) return std::nullopt;
  // For "42 (a) b) S 7 1" this leaves " S 7 1"; the state is skipped and 7 returned.
  std::string_view rest = statText.substr(nameEnd + 1);
  auto skipBlank = [&] {
    const auto start = rest.find_first_not_of(' ');
    rest = start == std::string_view::npos ? std::string_view{} : rest.substr(start);
  };
  skipBlank();
  const auto stateEnd = rest.find(' ');
  if (stateEnd == std::string_view::npos || stateEnd == 0) return std::nullopt;
  rest = rest.substr(stateEnd);
  skipBlank();
  std::int64_t parent = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
  if (error != std::errc() || end == rest.data() || parent < 0) return std::nullopt;
  // Digits must run to a blank, a newline or the end, so "7x" gives none.
  if (end != rest.data() + rest.size() && *end != ' ' && *end != '\n') return std::nullopt;
  return parent;
}

}  // namespace bonko
