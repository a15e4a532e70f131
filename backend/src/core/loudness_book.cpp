/*
 * Finds the loudness of sound files, remembers it, and derives the gain a file plays at. Callers
 * and one detached thread work on the same Shared object, whose mutex guards the records, the
 * queue and the flags, and is released while files are read, measured or written. The thread loads
 * the records, then repeats one pass: take a queued file, measure it, save what is unsaved.
 * Lookups measure short sounds themselves and queue longer ones. The condition variable carries
 * signals both ways: work and stopping to the thread, idleness to those who wait for it.
 */
#include "core/loudness_book.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/utf8_path.h"

namespace bonko {
namespace {

// Far more than `kMostLoudnessRecords` lines need; a longer file is not ours.
constexpr std::size_t kLargestRecordsFile = std::size_t{1} << 20;

struct Kept {
  LoudnessRecord record;
  // When it was last measured or used: the least recent goes first once the book is full.
  std::uint64_t used = 0;
};

}  // namespace

// The mutex is not recursive: recorded and record expect the caller to hold it, while take, load,
// save and measureInBackground lock it themselves and must be called without it.
struct LoudnessBook::Shared {
  explicit Shared(Links parts) : links(std::move(parts)) {}

  Links links;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  bool busy = true;  // until the records are read
  // The records differ from what was last handed to the file. Cleared before the write starts, so
  // a record added during the write sets it again and gets a pass of its own.
  bool unsaved = false;
  // The last write failed. Keeps a run of failures to one log line; a write that succeeds lets the
  // next failure be logged again.
  bool writeFailing = false;
  // A counter in place of a clock: each use takes the next number, so no two entries tie when the
  // oldest is looked for.
  std::uint64_t uses = 0;
  std::map<std::string, Kept> records;
  std::deque<std::filesystem::path> toMeasure;
  // Files (with their version) already said to be unmeasurable: said once.
  std::set<std::tuple<std::string, std::uint64_t, std::int64_t>> unmeasurable;

  void log(const std::string& line) const {
    if (links.log) links.log(line);
  }

  // Under the lock.
  std::optional<Loudness> recorded(const std::string& key, const FileStamp& stamp) {
    // An entry with another stamp counts as not found and stays until a new measurement of that
    // path replaces it. A hit renews the entry's use but does not set unsaved, so the new order
    // reaches the file only with the next save.
    const auto found = records.find(key);
    if (found == records.end() || found->second.record.stamp != stamp) return std::nullopt;
    found->second.used = ++uses;
    return found->second.record.loudness;
  }

  // Under the lock.
  void record(LoudnessRecord record) {
    // Copied first, because the record is moved from on the next line.
    const std::string key = record.file;
    records[key] = Kept{std::move(record), ++uses};
    // The entry just added has the highest use number, so it is not the one dropped.
    while (records.size() > kMostLoudnessRecords) {
      const auto oldest = std::min_element(records.begin(), records.end(), [](auto& a, auto& b) {
        return a.second.used < b.second.used;
      });
      records.erase(oldest);
    }
    unsaved = true;
  }

  // Records what a measurement found; a failure is said once per version of a file.
  std::optional<Loudness> take(const std::filesystem::path& file, const FileStamp& stamp,
                               const LoudnessMeasured& measured) {
    const std::string key = utf8FromPath(file);
    std::optional<Loudness> loudness;
    bool sayUnmeasurable = false;
    {
      std::lock_guard lock(mutex);
      if (measured.outcome == LoudnessMeasured::Outcome::Measured) {
        loudness = measured.loudness;
        // A path that cannot be recorded still gets its loudness back, but is measured again at
        // each lookup.
        if (recordablePath(key)) record({key, stamp, measured.loudness});
      } else if (measured.outcome == LoudnessMeasured::Outcome::Undecodable) {
        // The insertion succeeds only the first time for this path, size and time; a changed file
        // may be reported anew.
        sayUnmeasurable = unmeasurable.emplace(key, stamp.size, stamp.modified).second;
      }
    }
    if (loudness) changed.notify_all();
    if (sayUnmeasurable) log("The loudness of '" + key + "' cannot be measured: it plays as it is");
    return loudness;
  }

  void load() {
    if (!links.files) return;
    const StoreFileRead read = links.files->read(kRecordsFile, kLargestRecordsFile);
    if (read.kind == StoreFileRead::Kind::Missing) return;
    if (read.kind == StoreFileRead::Kind::Unreadable) {
      log(std::string("Cannot read the loudness records (") + kRecordsFile + "): " + read.error +
          "; the sounds are measured again");
      return;
    }
    auto parsed = parseLoudnessRecords(read.bytes);
    if (!parsed) {
      log(std::string("The loudness records (") + kRecordsFile +
          ") are damaged; the sounds are measured again");
      std::lock_guard lock(mutex);
      // Makes the thread write a fresh file over the damaged one even if nothing is measured.
      unsaved = true;
      return;
    }
    std::lock_guard lock(mutex);
    for (auto& record : *parsed) {
      // What was measured meanwhile is newer than the file.
      if (records.contains(record.file)) continue;
      const std::string key = record.file;
      records.emplace(key, Kept{std::move(record), ++uses});
    }
  }

  void save() {
    std::vector<LoudnessRecord> all;
    {
      std::lock_guard lock(mutex);
      if (!unsaved || !links.files) {
        // Cleared even with nowhere to write, or run would never find itself idle and would loop
        // without waiting.
        unsaved = false;
        return;
      }
      unsaved = false;
      std::vector<const Kept*> kept;
      kept.reserve(records.size());
      for (const auto& [key, entry] : records) kept.push_back(&entry);
      // Least recent first, so that load, which numbers entries in file order, restores their
      // order of use.
      std::sort(kept.begin(), kept.end(), [](auto* a, auto* b) { return a->used < b->used; });
      // The pointers hold only while the lock does; the records are copied so that the write can
      // go on without it.
      for (const auto* entry : kept) all.push_back(entry->record);
    }
    const auto error =
        links.files->replace(kRecordsFile, loudnessRecordsText(all), kPreviousRecordsFile);
    bool say = false;
    {
      std::lock_guard lock(mutex);
      say = error.has_value() && !writeFailing;
      writeFailing = error.has_value();
    }
    if (say) {
      log(std::string("Cannot write the loudness records (") + kRecordsFile + "): " + *error +
          "; they are kept for this run");
    }
  }

  void measureInBackground(const std::filesystem::path& file) {
    // Taken before measuring: if the file changes meanwhile, the record carries the old stamp and
    // the next lookup measures again.
    const auto stamp = links.stampOf(file);
    if (!stamp) return;
    {
      std::lock_guard lock(mutex);
      // A lookup may have measured the file while it waited in the queue.
      if (recorded(utf8FromPath(file), *stamp)) return;
    }
    // The whole sound is measured, however long. The stop check takes the mutex, so measure must
    // run without it.
    const MeasureLimit limit{.mostSeconds = std::nullopt, .stopped = [this] {
                               std::lock_guard lock(mutex);
                               return stopping;
                             }};
    take(file, *stamp, links.measure(PlayCommand{file, nullptr}, limit));
  }

  void run() {
    // An exception that left a detached thread would end the program, so the loading and each pass
    // catch their own.
    try {
      load();
    } catch (const std::exception& error) {
      log(std::string("Cannot read the loudness records: ") + error.what());
    }
    std::unique_lock lock(mutex);
    for (;;) {
      // Checked before the queue, so files still waiting are dropped on stopping.
      if (stopping) return;
      if (toMeasure.empty() && !unsaved) {
        busy = false;
        changed.notify_all();
        changed.wait(lock, [this] { return stopping || !toMeasure.empty() || unsaved; });
        continue;
      }
      busy = true;
      // Stays empty when the thread was woken only to save.
      std::optional<std::filesystem::path> next;
      if (!toMeasure.empty()) {
        next = std::move(toMeasure.front());
        toMeasure.pop_front();
      }
      lock.unlock();
      try {
        if (next) measureInBackground(*next);
        save();
      } catch (const std::exception& error) {
        log(std::string("Loudness: ") + error.what());
      }
      // The loop's checks and its wait need the lock held again.
      lock.lock();
    }
  }
};

LoudnessBook::LoudnessBook(Links links) : shared_(std::make_shared<Shared>(std::move(links))) {
  // The thread holds the shared part, so it may outlive the book.
  std::thread([shared = shared_] { shared->run(); }).detach();
}

LoudnessBook::~LoudnessBook() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->changed.notify_all();
}

void LoudnessBook::measureSoon(const std::filesystem::path& file) {
  {
    std::lock_guard lock(shared_->mutex);
    if (std::find(shared_->toMeasure.begin(), shared_->toMeasure.end(), file) !=
        shared_->toMeasure.end()) {
      return;
    }
    shared_->toMeasure.push_back(file);
    shared_->busy = true;
  }
  shared_->changed.notify_all();
}

void LoudnessBook::waitUntilIdle() {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [this] {
    // An empty queue is not enough: a file being measured has already left it, and only busy shows
    // that. Stopping ends the wait too, with work perhaps left over.
    return shared_->stopping || (!shared_->busy && shared_->toMeasure.empty() && !shared_->unsaved);
  });
}

std::optional<Loudness> LoudnessBook::loudnessOf(
    const std::filesystem::path& file, const std::shared_ptr<const std::string>& contents) {
  const auto stamp = shared_->links.stampOf(file);
  if (!stamp) return std::nullopt;
  {
    std::lock_guard lock(shared_->mutex);
    if (auto known = shared_->recorded(utf8FromPath(file), *stamp)) return known;
  }
  // The lock is not held here, so two callers may measure the same new file at once; the later
  // result replaces the earlier.
  const MeasureLimit limit{.mostSeconds = kMeasuredBeforePlaySeconds, .stopped = {}};
  const LoudnessMeasured measured = shared_->links.measure(PlayCommand{file, contents}, limit);
  if (measured.outcome == LoudnessMeasured::Outcome::TooLong) {
    measureSoon(file);
    return std::nullopt;
  }
  // Recording it wakes the book's thread, which writes the records.
  return shared_->take(file, *stamp, measured);
}

// Each missing answer on the way gives gain 1, so a sound is never held back for want of a
// measurement.
float LoudnessBook::gainFor(const std::filesystem::path& file,
                            const std::shared_ptr<const std::string>& contents) {
  if (!even()) return 1.0F;
  const auto reference = shared_->links.reference ? shared_->links.reference() : std::nullopt;
  if (!reference) return 1.0F;
  const auto sound = loudnessOf(file, contents);
  if (!sound) return 1.0F;
  // The reference itself needs no second lookup. It can still be lowered: at -14 LUFS with peak
  // 1.0 the target is -15, a factor of about 0.89.
  const auto referenceLoudness = *reference == file ? sound : loudnessOf(*reference, nullptr);
  if (!referenceLoudness) return 1.0F;
  const auto target = targetLufs(*referenceLoudness);
  return target ? evenGain(*sound, *target) : 1.0F;
}

}  // namespace bonko
