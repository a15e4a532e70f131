/*
 * Tests how the book finds a playing gain for a sound by comparing its loudness with that of a
 * reference sound. Each test builds a book over fakes, asks for gains, and counts how often a file
 * was measured to tell a remembered result from a new one. The book also works on a thread of its
 * own, so tests call waitUntilIdle before they check counts, stored records or the log. Fakes that
 * the thread can reach are guarded by mutexes.
 */
#include "core/loudness_book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_store_files.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;
using Outcome = LoudnessMeasured::Outcome;

double dbOf(double linear) { return 20.0 * std::log10(linear); }
double linearOf(double db) { return std::pow(10.0, db / 20.0); }

const fs::path kReference = "/music/bonkooo.mp3";
const fs::path kQuiet = "/sounds/quiet.wav";
const fs::path kLong = "/sounds/long.flac";
const fs::path kJunk = "/sounds/notes.txt";

// Sounds by path, what measuring each gives, and every measurement asked for.
struct FakeSounds {
  std::mutex mutex;
  // A file missing from this map counts as not there, as stampOf then returns nothing. kJunk has a
  // stamp but no entry in loudness, so it exists and yet cannot be decoded.
  std::map<fs::path, FileStamp> stamps{
      {kReference, {100, 1}}, {kQuiet, {200, 2}}, {kLong, {300, 3}}, {kJunk, {4, 4}}};
  std::map<fs::path, Loudness> loudness{{kReference, {-16.0, linearOf(-2.0)}},
                                        {kQuiet, {-36.0, linearOf(-24.0)}},
                                        {kLong, {-6.0, linearOf(-0.2)}}};
  // Longer than a measurement before playing allows.
  std::set<fs::path> longSounds{kLong};
  struct Asked {
    fs::path file;
    bool limited;
  };
  std::vector<Asked> asked;

  // Notes the request before deciding the outcome, so refused and failed measurements count as
  // well. A long sound is refused only when a limit is given; without one it is measured like the
  // others.
  LoudnessMeasured measure(const PlayCommand& sound, const LoudnessBook::MeasureLimit& limit) {
    std::lock_guard lock(mutex);
    asked.push_back({sound.file, limit.mostSeconds.has_value()});
    if (longSounds.contains(sound.file) && limit.mostSeconds) return {Outcome::TooLong, {}};
    const auto found = loudness.find(sound.file);
    if (found == loudness.end()) return {Outcome::Undecodable, {}};
    return {Outcome::Measured, found->second};
  }
  std::size_t timesAsked(const fs::path& file) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(
        std::count_if(asked.begin(), asked.end(), [&](const Asked& a) { return a.file == file; }));
  }
  std::optional<FileStamp> stampOf(const fs::path& file) {
    std::lock_guard lock(mutex);
    const auto found = stamps.find(file);
    if (found == stamps.end()) return std::nullopt;
    return found->second;
  }
};

class LoudnessBookTest : public testing::Test {
 protected:
  // Builds a book whose links lead back to this fixture. The tests keep the book in a local
  // variable, so it is gone before the fixture members its callbacks use.
  std::unique_ptr<LoudnessBook> makeBook(std::optional<fs::path> reference = kReference) {
    auto files = std::make_unique<FakeStoreFiles>();
    files->files = stored;
    files->failReplace = failWrites;
    // Must be taken before the move into the links below, which leaves the local pointer empty.
    files_ = files.get();
    return std::make_unique<LoudnessBook>(LoudnessBook::Links{
        .measure =
            [this](const PlayCommand& sound, const LoudnessBook::MeasureLimit& limit) {
              return sounds.measure(sound, limit);
            },
        .stampOf = [this](const fs::path& file) { return sounds.stampOf(file); },
        .reference = [reference] { return reference; },
        .files = std::move(files),
        .log =
            [this](const std::string& line) {
              std::lock_guard lock(logMutex);
              logged.push_back(line);
            },
    });
  }

  // Read only once the book is idle (or gone).
  FakeStoreFiles& files() { return *files_; }
  std::vector<std::string> log() {
    std::lock_guard lock(logMutex);
    return logged;
  }

  FakeSounds sounds;
  // makeBook copies this and failWrites into the new fake files, so a test has to set them before
  // it makes the book.
  std::map<std::string, std::string> stored;
  std::optional<std::string> failWrites;
  std::mutex logMutex;
  std::vector<std::string> logged;

 private:
  FakeStoreFiles* files_ = nullptr;
};

TEST_F(LoudnessBookTest, ASoundIsBroughtToTheReferenceOnceMeasured) {
  auto book = makeBook();
  // 20 dB wanted, but its peak leaves room for 23 dB only: all of it.
  EXPECT_NEAR(dbOf(book->gainFor(kQuiet, nullptr)), 20.0, 1e-4);
  // The reference is at -16 LUFS with its peak at -2 dB, below the ceiling, so it is its own
  // target and needs no change.
  EXPECT_NEAR(dbOf(book->gainFor(kReference, nullptr)), 0.0, 1e-4);
  EXPECT_NEAR(dbOf(book->gainFor(kQuiet, nullptr)), 20.0, 1e-4);
  book->waitUntilIdle();
  EXPECT_EQ(sounds.timesAsked(kQuiet), 1U);
  EXPECT_EQ(sounds.timesAsked(kReference), 1U);
}

TEST_F(LoudnessBookTest, AChangedFileIsMeasuredAgain) {
  auto book = makeBook();
  EXPECT_NEAR(dbOf(book->gainFor(kQuiet, nullptr)), 20.0, 1e-4);
  // The first round changes only the first number of the stamp, the second round only the other
  // one; either must be enough to measure again. The loudness is the same in both rounds, so the
  // count of 3 below is what proves the second measurement: one at the start and one for each
  // change.
  for (const FileStamp changed : {FileStamp{201, 2}, FileStamp{201, 9}}) {
    {
      std::lock_guard lock(sounds.mutex);
      sounds.stamps[kQuiet] = changed;
      // From -26 to -16 is 10 dB, and the peak then ends at -4 dB, under the ceiling.
      sounds.loudness[kQuiet] = {-26.0, linearOf(-14.0)};
    }
    EXPECT_NEAR(dbOf(book->gainFor(kQuiet, nullptr)), 10.0, 1e-4);
  }
  book->waitUntilIdle();
  EXPECT_EQ(sounds.timesAsked(kQuiet), 3U);
  EXPECT_EQ(sounds.timesAsked(kReference), 1U);
}

TEST_F(LoudnessBookTest, EvenLoudnessOffPlaysEverySoundAsItIs) {
  auto book = makeBook();
  book->setEven(false);
  EXPECT_EQ(book->gainFor(kQuiet, nullptr), 1.0F);
  book->setEven(true);
  EXPECT_NEAR(dbOf(book->gainFor(kQuiet, nullptr)), 20.0, 1e-4);
  book->waitUntilIdle();
  // The count spans both calls, so the time with evenness off must not cost an extra measurement.
  EXPECT_EQ(sounds.timesAsked(kQuiet), 1U);
}

TEST_F(LoudnessBookTest, ALongSoundPlaysAsItIsUntilMeasuredInTheBackground) {
  auto book = makeBook();
  EXPECT_EQ(book->gainFor(kLong, nullptr), 1.0F);
  book->waitUntilIdle();
  // -6 LUFS to -16: lowered by 10 dB once the book's thread has measured it whole.
  EXPECT_NEAR(dbOf(book->gainFor(kLong, nullptr)), -10.0, 1e-4);
  // Two requests: the limited one, refused as too long, and the whole one in the background. The
  // second gainFor must add none.
  EXPECT_EQ(sounds.timesAsked(kLong), 2U);
}

TEST_F(LoudnessBookTest, AChosenFileIsMeasuredBeforeItsFirstPlay) {
  auto book = makeBook();
  book->measureSoon(kQuiet);
  // Asking twice for the same file must still lead to one measurement, whether the first is
  // waiting, running or done.
  book->measureSoon(kQuiet);
  book->waitUntilIdle();
  EXPECT_EQ(sounds.timesAsked(kQuiet), 1U);
  EXPECT_NEAR(dbOf(book->gainFor(kQuiet, nullptr)), 20.0, 1e-4);
  EXPECT_EQ(sounds.timesAsked(kQuiet), 1U);
}

TEST_F(LoudnessBookTest, TheNextRunReadsWhatThisOneMeasured) {
  {
    auto book = makeBook();
    book->gainFor(kQuiet, nullptr);
    book->waitUntilIdle();
    // Copies what the first book wrote; the second makeBook hands it to the new fake files, as if
    // read from the same disk.
    stored = files().files;
  }
  ASSERT_TRUE(stored.contains(LoudnessBook::kRecordsFile));
  // Needs no lock, as the first book and its thread are gone by now. Comparing the total
  // afterwards covers the reference too, not just the quiet sound.
  const std::size_t before = sounds.asked.size();
  auto book = makeBook();
  book->waitUntilIdle();
  EXPECT_NEAR(dbOf(book->gainFor(kQuiet, nullptr)), 20.0, 1e-4);
  EXPECT_EQ(sounds.asked.size(), before);
  EXPECT_TRUE(log().empty());
}

TEST_F(LoudnessBookTest, DamagedRecordsAreMeasuredAgainWithOneLine) {
  // The closing "end" line is missing, which makes the text damaged although its one record is
  // well formed and its stamp matches. Were the record used, -56 LUFS would ask for 40 dB and the
  // peak of 0.01 would allow 39, so a gain of 20 shows a new measurement.
  stored[LoudnessBook::kRecordsFile] = "bonko-loudness 1\n200 2 -56 0.01 /sounds/quiet.wav\n";
  auto book = makeBook();
  book->waitUntilIdle();
  EXPECT_NEAR(dbOf(book->gainFor(kQuiet, nullptr)), 20.0, 1e-4);
  book->waitUntilIdle();
  ASSERT_EQ(log().size(), 1U);
  EXPECT_NE(log()[0].find("damaged"), std::string::npos);
  // Written again whole.
  const auto rewritten = parseLoudnessRecords(files().files.at(LoudnessBook::kRecordsFile));
  ASSERT_TRUE(rewritten);
  // The quiet sound and the reference, both measured since.
  EXPECT_EQ(rewritten->size(), 2U);
}

TEST_F(LoudnessBookTest, RecordsThatCannotBeWrittenAreKeptWithOneLine) {
  failWrites = "No space left on device";
  auto book = makeBook();
  book->gainFor(kQuiet, nullptr);
  book->waitUntilIdle();
  // Gives the book a new result after a write has failed. The log must stay at one line, and the
  // result must still serve from memory.
  book->measureSoon(kLong);
  book->waitUntilIdle();
  ASSERT_EQ(log().size(), 1U);
  EXPECT_NE(log()[0].find("No space left on device"), std::string::npos);
  EXPECT_NEAR(dbOf(book->gainFor(kLong, nullptr)), -10.0, 1e-4);
}

TEST_F(LoudnessBookTest, WhatCannotBeMeasuredPlaysAsItIsWithOneLine) {
  auto book = makeBook();
  EXPECT_EQ(book->gainFor(kJunk, nullptr), 1.0F);
  // The second play must neither change the gain nor add another line to the log.
  EXPECT_EQ(book->gainFor(kJunk, nullptr), 1.0F);
  book->waitUntilIdle();
  ASSERT_EQ(log().size(), 1U);
  EXPECT_NE(log()[0].find("notes.txt"), std::string::npos);
}

TEST_F(LoudnessBookTest, WithoutAReferenceOrAFileEverySoundPlaysAsItIs) {
  {
    auto book = makeBook(std::nullopt);
    EXPECT_EQ(book->gainFor(kQuiet, nullptr), 1.0F);
    book->waitUntilIdle();
  }
  auto book = makeBook();
  EXPECT_EQ(book->gainFor("/sounds/gone.wav", nullptr), 1.0F);
  {
    std::lock_guard lock(sounds.mutex);
    // With no stamp for the reference there is no target, even if the reference was measured
    // earlier. The lock is needed because the book's thread may be looking up stamps.
    sounds.stamps.erase(kReference);
  }
  EXPECT_EQ(book->gainFor(kQuiet, nullptr), 1.0F);
  book->waitUntilIdle();
}

TEST_F(LoudnessBookTest, TheContentsReadForPlayingAreWhatIsMeasured) {
  auto contents = std::make_shared<const std::string>("RIFF");
  // Declared before the book, whose measure callback writes to it, so it outlives the book.
  std::shared_ptr<const std::string> seen;
  auto files = std::make_unique<FakeStoreFiles>();
  LoudnessBook book(LoudnessBook::Links{
      .measure =
          [&](const PlayCommand& sound, const LoudnessBook::MeasureLimit&) {
            // The reference is measured through the same callback, so its contents must not
            // overwrite those of the sound under test.
            if (sound.file == kQuiet) seen = sound.contents;
            return LoudnessMeasured{Outcome::Measured, {-20.0, 0.1}};
          },
      .stampOf =
          [](const fs::path&) {
            return FileStamp{1, 1};
          },
      .reference = [] { return kReference; },
      .files = std::move(files),
      .log = {},
  });
  book.gainFor(kQuiet, contents);
  book.waitUntilIdle();
  // Compares pointers, not text: the very object passed to gainFor has to reach the measurement.
  EXPECT_EQ(seen, contents);
}

}  // namespace
}  // namespace bonko
