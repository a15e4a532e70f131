#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/audio_state.h"
#include "core/sound_lookup.h"

namespace bonko {

// Plays and stops as the page and the detectors ask for them. Looking a sound up
// touches the file system, which may sit on a mount that answers late or never,
// so each name is looked up on a thread of its own and never on the caller's: a
// slow lookup delays that one sound and its answer, nothing else. The newest
// request wins: a stop, or a play asked for later, makes whatever an older lookup
// finds come too late to be played.
class PlaybackRequests {
 public:
  // The error the caller is given, or nullopt when the sound was taken.
  using Answer = std::function<void(std::optional<std::string> error)>;

  struct Timing {
    // A lookup still unanswered this long is answered as taken: a caller that
    // waits on the answer (the page's nag loop) must not wait on a dead mount.
    std::chrono::milliseconds patience{1500};
    // What such a lookup finds after this long is not played: its moment passed.
    std::chrono::milliseconds longestLookup{10000};
    // Names looked up at once; beyond that a new name is refused, so lookups that
    // never return cannot pile up threads without end. The same name asked again
    // waits for the lookup already under way.
    std::size_t mostLookups = 16;
  };

  // Where a lookup runs: by default a thread of its own, left to end by itself.
  // It may throw std::system_error when it cannot start one.
  using LookupRunner = std::function<void(std::function<void()> lookup)>;
  static void onItsOwnThread(std::function<void()> lookup);

  // Reads a found sound's file whole on the lookup's thread (see `PlayCommand`);
  // none: the playback thread opens every file itself.
  using SoundFetch =
      std::function<std::shared_ptr<const std::string>(const std::filesystem::path& file)>;

  // The gain a found sound plays at (`PlayCommand::gain`), worked out on the
  // lookup's thread from its file and, when read, its contents.
  using SoundGain = std::function<float(const std::filesystem::path& file,
                                        const std::shared_ptr<const std::string>& contents)>;

  PlaybackRequests(AudioState& audio, const SoundSearchDirs& dirs, EntryExists exists,
                   Timing timing, LookupRunner runLookup = onItsOwnThread, SoundFetch fetch = {});
  PlaybackRequests(AudioState& audio, const SoundSearchDirs& dirs, EntryExists exists = entryExists,
                   LookupRunner runLookup = onItsOwnThread, SoundFetch fetch = {});
  // Answers nothing more and plays nothing more. A lookup still hanging in the
  // file system is not waited for: it finds the requests closed when it returns.
  ~PlaybackRequests();

  PlaybackRequests(const PlaybackRequests&) = delete;
  PlaybackRequests& operator=(const PlaybackRequests&) = delete;

  // Looks up `name` (no name: the default sound) and queues it, then answers:
  // from the lookup's thread, or from the one that keeps the patience. Answers
  // at once (on the caller's thread) only when no lookup could be started.
  void play(const std::optional<std::string>& name, Answer answer);

  std::optional<std::string> stop();

  // Set before the first play; until then (and without one) every sound plays at gain 1.
  void setSoundGain(SoundGain gain);

  struct Shared;

 private:
  void keepPatience();

  const SoundSearchDirs& dirs_;
  LookupRunner runLookup_;
  std::shared_ptr<Shared> shared_;
  // Ended and joined by the destructor; it never waits on a file system.
  std::thread patienceKeeper_;
};

}  // namespace bonko
