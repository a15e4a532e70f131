#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace bonko {

// What the sound server says about one playback stream (a "sink input"), as far
// as telling someone listening to a player from anything else goes.
struct PlaybackStreamFacts {
  // The process that plays it, then the processes it descends from, nearest
  // first: a browser plays from a helper process of the one that speaks for it
  // on the bus. Empty while the server has not said which process it is.
  std::vector<std::int64_t> processLine;
  // Paused by its program: a player on hold keeps its stream, corked.
  bool corked = false;
  // Muted, or at no volume, by the user or on its sink.
  bool muted = false;
  // Since its level was last above silence; none while it never was.
  std::optional<std::chrono::milliseconds> sinceAudible;
};

// How long a stream that went quiet still counts as heard: a talk has pauses.
inline constexpr std::chrono::seconds kHeardWithin{5};

// A level at or below this is silence: a player that holds its stream open
// while it has nothing to play sends zeros, or dither far below hearing.
inline constexpr float kSilentPeak = 0.001F;

// Whether the stream is worth measuring: played, unmuted and uncorked, by one of
// the players that say they play (`playingPlayers`, process ids) or a process
// they started, and never by this process (`ownProcessId`), whose nags would
// otherwise keep it quiet.
bool mayBeMedia(const PlaybackStreamFacts& stream, std::span<const std::int64_t> playingPlayers,
                std::int64_t ownProcessId);

// Whether the stream means someone is listening: worth measuring, as above, and
// heard above silence within `kHeardWithin`.
bool countsAsMedia(const PlaybackStreamFacts& stream, std::span<const std::int64_t> playingPlayers,
                   std::int64_t ownProcessId);

// The parent's process id in the text of /proc/<pid>/stat, or none for text
// that does not read as one. The program's name comes in parentheses and may
// hold spaces and parentheses of its own, so the fields are counted from the
// last ')'.
std::optional<std::int64_t> parentProcessIn(std::string_view statText);

}  // namespace bonko
