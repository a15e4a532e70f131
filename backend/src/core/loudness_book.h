#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/loudness.h"
#include "core/playback_command.h"
#include "core/store_files.h"

namespace bonko {

// What measuring a sound came to.
struct LoudnessMeasured {
  enum class Outcome {
    Measured,
    TooLong,      // it went on past the length allowed
    Undecodable,  // not a sound the decoder can read
    Stopped,      // given up because the program is ending
  };
  Outcome outcome = Outcome::Undecodable;
  Loudness loudness;
};

// Each sound's loudness, measured once per version of its file (its size and
// modification time) and kept in a small file of records in the user's data
// folder, and the gain that brings a sound to the default sound's level. A sound
// is measured on the thread that looked it up, before it plays, when that is
// quick (a short sound, the usual nag); a longer one plays as it is that time and
// is measured by the book's own thread, as is a file the user has just chosen.
class LoudnessBook {
 public:
  // At most `mostSeconds` of audio (none: the whole sound); `stopped` is asked
  // between reads.
  struct MeasureLimit {
    std::optional<double> mostSeconds;
    std::function<bool()> stopped;
  };
  // Measures a play's sound: its contents, or else its file.
  using Measure = std::function<LoudnessMeasured(const PlayCommand& sound, const MeasureLimit&)>;

  struct Links {
    Measure measure;
    // The file's size and modification time; nullopt when it cannot be read.
    std::function<std::optional<FileStamp>(const std::filesystem::path&)> stampOf;
    // The default sound's file as a play finds it; nullopt when there is none.
    std::function<std::optional<std::filesystem::path>()> reference;
    // Where the records are kept; none: for this run only.
    std::unique_ptr<StoreFiles> files;
    std::function<void(const std::string& line)> log;
  };

  // The records' file in the folder of `Links::files`, and its previous generation.
  static constexpr char kRecordsFile[] = "loudness.txt";
  static constexpr char kPreviousRecordsFile[] = "loudness.txt.1";
  // Sounds up to this long are measured before they play (about 3 ms of work per
  // second of sound); the default sound and every built-in one are. A longer one
  // is found out after this much, so its first play waits about 20 ms more.
  static constexpr double kMeasuredBeforePlaySeconds = 5.0;

  // Starts the book's thread, which first reads the records.
  explicit LoudnessBook(Links links);
  // The book's thread is told to end and is not waited for: it may be stuck in a
  // file system that does not answer, and owns everything it still uses.
  ~LoudnessBook();

  LoudnessBook(const LoudnessBook&) = delete;
  LoudnessBook& operator=(const LoudnessBook&) = delete;

  // "Even loudness": off, every sound plays at gain 1.
  void setEven(bool on) { even_.store(on, std::memory_order_relaxed); }
  bool even() const { return even_.load(std::memory_order_relaxed); }

  // The gain `file` plays at; 1 while it is not measured (or cannot be), or with
  // even loudness off. Runs where sounds are looked up: it reads the file system.
  float gainFor(const std::filesystem::path& file,
                const std::shared_ptr<const std::string>& contents);

  // Has `file` measured on the book's thread, unless its current version already is.
  // Returns at once, touching no file system.
  void measureSoon(const std::filesystem::path& file);

  // Blocks until the book's thread has nothing left to do (the records read,
  // every file asked for measured, the records written).
  void waitUntilIdle();

  struct Shared;

 private:
  std::optional<Loudness> loudnessOf(const std::filesystem::path& file,
                                     const std::shared_ptr<const std::string>& contents);

  std::atomic<bool> even_{true};
  std::shared_ptr<Shared> shared_;
};

}  // namespace bonko
