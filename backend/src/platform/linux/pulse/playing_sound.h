#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace bonko {

// Whether players' processes are heard at the sound server (see media_streams.h
// for which streams count). Main thread only; asking never waits for the server.
class PlayingSound {
 public:
  virtual ~PlayingSound() = default;

  // The process ids of the players that say they play; with none the server is
  // left alone. Answers from what the server last said about their streams.
  virtual bool audible(const std::vector<std::int64_t>& playingPlayers) = 0;
};

// The sound server's side: a connection of its own, made while some player says
// it plays and closed when none does; a level meter on each stream that could
// count, open only while it could. Without a server the answer is "no", and a
// new connection is tried every few seconds while a player plays.
std::unique_ptr<PlayingSound> makePulsePlayingSound();

}  // namespace bonko
