/*
 * Runs a size-limited log against real files and checks what is left on disk, then checks how the
 * state folder is chosen. The fixture supplies a fixed time stamp and collects the notice a log
 * gives when it stops, so both can be compared exactly. Rotation tests read the current file
 * together with its .1 predecessor. Failure tests make the path unusable and expect a single
 * notice however many lines follow.
 */
#include "lib/log_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, so a missing log reads as one without
// lines.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const fs::path& path) {
  std::vector<std::string> out;
  std::istringstream in(contents(path));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The options capture this fixture for the notice callback, so a log built from them must not
// outlive it. The tests keep their logs as locals, which are gone before TearDown removes the
// folder.
class LogFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ignored;
    // With an error code, a failed removal is ignored instead of throwing out of the teardown.
    fs::remove_all(folder_, ignored);
  }

  LogFile::Options options(std::uint64_t rotateAt = kLogRotateAtBytes) {
    return {folder_ / "state" / "bonko" / "bonko.log", rotateAt, [] { return std::string("T"); },
            [this](const std::string& line) { said_.push_back(line); }};
  }

  fs::path folder_ = scratchFolder("bonko-log-");
  std::vector<std::string> said_;
};

TEST_F(LogFileTest, MakesItsFolderAndAppendsOneLinePerMessage) {
  {
    // The block closes this log before the next one opens the same path, so the third line proves
    // that opening appends and does not truncate.
    LogFile log(options());
    // The line break must come back as a backslash and an n, or one message would read as two
    // lines.
    log.write(LogLevel::Warning, "bonko.page", "first\nstill first");
    log.write(LogLevel::Critical, "qt.core", "second");
  }
  // A later run adds to the same file.
  LogFile again(options());
  again.write(LogLevel::Warning, "bonko.tray", "third");
  EXPECT_EQ(lines(again.path()),
            (std::vector<std::string>{"T warning bonko.page first\\nstill first",
                                      "T error qt.core second", "T warning bonko.tray third"}));
  EXPECT_TRUE(said_.empty());
  EXPECT_FALSE(again.stopped());
}

TEST_F(LogFileTest, RotatesAtItsSizeKeepingOnePreviousFile) {
  // A line takes 62 or 63 bytes with its newline, so about fifteen fit and a hundred messages
  // rotate the file several times.
  constexpr std::uint64_t kLimit = 1000;
  LogFile log(options(kLimit));
  // concat changes the path it is called on, hence the copy, and adds no separator: the result is
  // bonko.log.1 beside the log.
  const fs::path previous = fs::path(log.path()).concat(".1");
  std::vector<std::string> written;
  for (int i = 0; i < 100; ++i) {
    written.push_back("message " + std::to_string(i) + std::string(40, 'x'));
    log.write(LogLevel::Warning, "c", written.back());
    // Checked after every write, so the file must be rotated before a line that would pass the
    // limit, not after it.
    ASSERT_LE(fs::file_size(log.path()), kLimit) << i;
  }
  ASSERT_TRUE(fs::exists(previous));
  EXPECT_LE(fs::file_size(previous), kLimit);
  // Nothing else beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(log.path().parent_path()), {}), 2);
  // The two files hold the newest lines, in order, without a gap.
  std::vector<std::string> kept = lines(previous);
  const std::vector<std::string> current = lines(log.path());
  kept.insert(kept.end(), current.begin(), current.end());
  ASSERT_FALSE(current.empty());
  ASSERT_GT(kept.size(), current.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Lines up the kept ones with the tail of what was written: if 24 of 100 remain, the first
    // must be message 76.
    EXPECT_EQ(kept[i], "T warning c " + written[written.size() - kept.size() + i]);
  }
}

TEST_F(LogFileTest, AFileAlreadyPastTheSizeIsRotatedAtTheFirstLine) {
  const fs::path path = options().path;
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so all 2001 bytes are on disk before
  // the log opens the file.
  std::ofstream(path, std::ios::binary) << std::string(2000, 'o') << "\n";
  LogFile log(options(1000));
  log.write(LogLevel::Warning, "c", "new");
  EXPECT_EQ(lines(log.path()), std::vector<std::string>{"T warning c new"});
  EXPECT_EQ(fs::file_size(fs::path(path).concat(".1")), 2001u);
}

TEST_F(LogFileTest, AFolderThatCannotBeMadeStopsTheLogAndSaysSoOnce) {
  // A file where the folder should be: refused even to root.
  fs::create_directories(folder_);
  std::ofstream(folder_ / "state", std::ios::binary) << "not a folder";
  LogFile log(options());
  for (int i = 0; i < 3; ++i) log.write(LogLevel::Warning, "c", "lost");
  EXPECT_TRUE(log.stopped());
  ASSERT_EQ(said_.size(), 1u);
  EXPECT_NE(said_[0].find("cannot write the log file"), std::string::npos) << said_[0];
  EXPECT_NE(said_[0].find("bonko.log"), std::string::npos) << said_[0];
}

TEST_F(LogFileTest, TheStoppingLineMayComeBackToTheLog) {
  // Standard error's lines are copied into the log: saying that the log stopped
  // writes to it once more, and must find it stopped, not locked.
  LogFile::Options noPath = options();
  noPath.path.clear();
  // Optional so that the callback can refer to the log before it is built.
  std::optional<LogFile> log;
  int said = 0;
  noPath.sayStopped = [&log, &said](const std::string& line) {
    ++said;
    // Enters write again from inside write, so a log not yet marked as stopped would give notice
    // after notice without end.
    log->write(LogLevel::Warning, "bonko.app", line);
  };
  // The notice has to wait for a write: given from the constructor, it would reach the callback
  // while the optional is still empty.
  log.emplace(noPath);
  log->write(LogLevel::Warning, "c", "lost");
  log->write(LogLevel::Warning, "c", "lost");
  EXPECT_TRUE(log->stopped());
  EXPECT_EQ(said, 1);
}

TEST_F(LogFileTest, NoKnownFolderStopsTheLogAndSaysSoOnce) {
  LogFile::Options noPath = options();
  noPath.path.clear();
  LogFile log(noPath);
  log.write(LogLevel::Warning, "c", "lost");
  log.write(LogLevel::Warning, "c", "lost");
  EXPECT_TRUE(log.stopped());
  EXPECT_EQ(said_.size(), 1u);
}

TEST_F(LogFileTest, AFullDiskStopsTheLogAndSaysSoOnce) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  LogFile::Options full = options();
  // This device opens normally and fails each write for lack of space, so the error appears later
  // than with a folder that cannot be made.
  full.path = "/dev/full";
  LogFile log(full);
  for (int i = 0; i < 3; ++i) log.write(LogLevel::Warning, "c", "lost");
  EXPECT_TRUE(log.stopped());
  ASSERT_EQ(said_.size(), 1u);
  EXPECT_NE(said_[0].find("/dev/full"), std::string::npos) << said_[0];
}

TEST_F(LogFileTest, LinesFromManyThreadsStayWhole) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  {
    // The threads write 1600 lines of 114 bytes, about 182 kB against a limit of 64 KiB, so
    // rotation happens while they compete. The oldest lines are lost, which is why the total is
    // not compared exactly.
    LogFile log(options(64 * 1024));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&log, t] {
        for (int i = 0; i < kLines; ++i) {
          log.write(LogLevel::Warning, "c", std::to_string(t) + std::string(100, 'z'));
        }
      });
    }
    for (auto& thread : threads) thread.join();
  }
  const fs::path path = options().path;
  std::vector<std::string> all = lines(fs::path(path).concat(".1"));
  const std::vector<std::string> current = lines(path);
  all.insert(all.end(), current.begin(), current.end());
  EXPECT_GT(all.size(), 100u);
  for (const std::string& line : all) {
    // Holds while the thread number is one digit: 13 characters and 100 z's make 113. Interleaved
    // lines would break the length or the run of z's.
    ASSERT_EQ(line.size(), std::string("T warning c 0").size() + 100) << line;
    ASSERT_EQ(line.substr(line.size() - 100), std::string(100, 'z'));
  }
}

TEST(XdgStateFolder, TheVariableWhenAbsoluteElseTheHomesDefault) {
  struct Case {
    std::string_view variable;
    std::string_view home;
    fs::path folder;
  };
  // With neither value known the result is an empty path, not a relative .local/state.
  const Case cases[] = {
      {"/s/state", "/home/u", "/s/state"},
      {"", "/home/u", fs::path("/home/u") / ".local" / "state"},
      // A relative value is to be ignored.
      {"relative/state", "/home/u", fs::path("/home/u") / ".local" / "state"},
      {"", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(xdgStateFolder(c.variable, c.home), c.folder) << c.variable;
}

}  // namespace
}  // namespace bonko
