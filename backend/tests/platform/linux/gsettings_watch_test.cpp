/*
 * Exercises GsettingsBooleanWatch with the real gsettings tool against a key-file store in a
 * temporary folder. The fixture points the environment at that folder, which both the watch's
 * monitor process and the tests' own `gsettings set` inherit, so a change travels from one process
 * through the store to the other. The tests then kill, stop or remove the tool and check the
 * value, the monitor's process id and whether the watch gave up. A change meant to be heard by a
 * running monitor must wait until listening() is true; otherwise it could be written before the
 * monitor watches.
 */
#include "platform/linux/gsettings_watch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/dbus/private_bus.h"

namespace bonko {
namespace {

using testing_bus::spinUntil;
using namespace std::chrono_literals;

constexpr char kSchema[] = "org.gnome.desktop.notifications";
constexpr char kKey[] = "show-banners";

// GSettings' key-file store in a folder of the test's own, for this process and
// the tools it starts.
class KeyfileSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_bus::application();
    // An array rather than a pointer to a literal, because mkdtemp writes the final name over the
    // X's.
    char folder[] = "/tmp/bonko-gsettings-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    // With the key-file backend GLib keeps settings in a file below XDG_CONFIG_HOME, so the user's
    // own settings are neither read nor changed.
    keep("GSETTINGS_BACKEND", "keyfile");
    keep("XDG_CONFIG_HOME", folder_.string());
    // Non-zero both when the shell finds no such tool and when the tool does not know the schema.
    // TearDown runs after a skip too, so the environment is still put back.
    if (std::system("gsettings list-keys org.gnome.desktop.notifications >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "GLib's gsettings tool or GNOME's notification schema is not installed";
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    std::filesystem::remove_all(folder_);
  }

  void keep(const std::string& name, const std::string& value) {
    const char* before = std::getenv(name.c_str());
    // An unset variable is remembered as nullopt, so that TearDown unsets it again instead of
    // leaving it set but empty.
    saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  // Waits for the tool to end, so the change is in the store when this returns. It returns void
  // because ASSERT_EQ needs that.
  static void set(bool banners) {
    const std::string command =
        std::string("gsettings set ") + kSchema + " " + kKey + " " + (banners ? "true" : "false");
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // The monitor watches the store's folder once its inotify descriptor is
  // open: a change written from then on is heard.
  static bool listening(pid_t monitor) {
    // With the error code, a missing folder yields an empty range and a descriptor closed since
    // the listing an empty path. A process id of -1 thus simply reads as not listening.
    std::error_code error;
    const auto fds = std::filesystem::path("/proc") / std::to_string(monitor) / "fd";
    for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
      if (std::filesystem::read_symlink(fd.path(), error).string() == "anon_inode:inotify") {
        return true;
      }
    }
    return false;
  }

  // Signal 0 only asks whether the process exists. A zombie still does, so false for a child means
  // that it has been reaped as well.
  static bool runs(pid_t process) { return ::kill(process, 0) == 0; }

  // Waits, without running the event loop, for `process` to end and wait to be
  // reaped.
  static bool endedUnreaped(pid_t process) {
    // Running the event loop here could let the watch reap and replace the process before the test
    // has made its change; hence the plain sleep.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      // Opened anew each round to get the current state, the third field: "4711 (gsettings) Z ..."
      // is a process that ended and was not reaped.
      std::ifstream stat(std::filesystem::path("/proc") / std::to_string(process) / "stat");
      std::string pid, name, state;
      // The name is in parentheses and has no blanks here ("(gsettings)").
      if (stat >> pid >> name >> state && state == "Z") return true;
      ::usleep(10000);
    }
    return false;
  }

  std::filesystem::path folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(KeyfileSettings, ReadsAtStartThenFollowsEachChange) {
  set(false);
  GsettingsBooleanWatch watch(kSchema, kKey);
  ASSERT_TRUE(spinUntil([&] { return watch.value() == false; }));
  ASSERT_TRUE(spinUntil([&] { return listening(watch.monitorProcess()); }));
  set(true);
  ASSERT_TRUE(spinUntil([&] { return watch.value() == true; }));
  set(false);
  ASSERT_TRUE(spinUntil([&] { return watch.value() == false; }));
}

TEST_F(KeyfileSettings, AMonitorThatEndsIsStartedAgainAndReadsAgain) {
  GsettingsBooleanWatch watch(kSchema, kKey, {.firstRestart = 10ms, .longestRestart = 1000ms});
  // Nothing has been written to the fresh folder, so this true is the schema's default.
  ASSERT_TRUE(spinUntil([&] { return watch.value() == true; }));
  const pid_t first = watch.monitorProcess();
  ASSERT_GT(first, 0);
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  // Changed while no monitor runs (nothing restarts it until the event loop
  // runs again): the new one's read has it.
  ASSERT_TRUE(endedUnreaped(first));
  set(false);
  ASSERT_TRUE(spinUntil([&] { return watch.value() == false; }));
  // Waits for a different process that already listens; otherwise the change below could be
  // written too early to be heard.
  ASSERT_TRUE(spinUntil([&] {
    const pid_t now = watch.monitorProcess();
    return now > 0 && now != first && listening(now);
  }));
  EXPECT_FALSE(runs(first)) << "the ended monitor was not reaped";
  set(true);
  ASSERT_TRUE(spinUntil([&] { return watch.value() == true; }));
}

TEST_F(KeyfileSettings, AStoppedMonitorIsReplacedAndAChangeMeanwhileHeard) {
  set(false);
  GsettingsBooleanWatch watch(kSchema, kKey, {.firstRestart = 10ms, .longestRestart = 1000ms});
  ASSERT_TRUE(spinUntil([&] { return watch.value() == false; }));
  const pid_t first = watch.monitorProcess();
  ASSERT_TRUE(spinUntil([&] { return listening(first); }));
  // A stopped process still exists but can pass nothing on, so the true awaited below has to come
  // by way of another process.
  ASSERT_EQ(::kill(first, SIGSTOP), 0);
  set(true);
  ASSERT_TRUE(spinUntil([&] { return watch.value() == true; }));
  EXPECT_FALSE(runs(first)) << "the stopped monitor was not ended and reaped";
  ASSERT_TRUE(spinUntil([&] {
    const pid_t now = watch.monitorProcess();
    return now > 0 && now != first && listening(now);
  }));
  set(false);
  ASSERT_TRUE(spinUntil([&] { return watch.value() == false; }));
}

TEST_F(KeyfileSettings, AToolRemovedMidRunLeavesNoValueBehind) {
  const std::filesystem::path installed = "/usr/bin/gsettings";
  if (!std::filesystem::exists(installed)) GTEST_SKIP() << "no " << installed;
  // A link in the test's folder can be removed without touching the installed tool.
  const auto tool = folder_ / "gsettings";
  std::filesystem::create_symlink(installed, tool);
  set(false);
  GsettingsBooleanWatch watch(
      kSchema, kKey, {.tool = tool.string(), .firstRestart = 10ms, .longestRestart = 1000ms});
  ASSERT_TRUE(spinUntil([&] { return watch.value() == false; }));
  // Removed before the kill, so that the attempt to start the monitor again finds no tool.
  std::filesystem::remove(tool);
  ASSERT_EQ(::kill(watch.monitorProcess(), SIGKILL), 0);
  ASSERT_TRUE(spinUntil([&] { return watch.givenUp(); }));
  // The watch held false until now; giving up must drop that last value, not keep it.
  EXPECT_EQ(watch.value(), std::nullopt);
}

TEST_F(KeyfileSettings, GoingItEndsItsMonitor) {
  // Kept outside the block so that the process can be looked for after the watch is gone.
  pid_t monitor = -1;
  {
    GsettingsBooleanWatch watch(kSchema, kKey);
    ASSERT_TRUE(spinUntil([&] { return watch.value().has_value(); }));
    monitor = watch.monitorProcess();
    ASSERT_GT(monitor, 0);
    ASSERT_TRUE(runs(monitor));
  }
  // Killed and reaped: no such process any more, not even a zombie.
  EXPECT_FALSE(runs(monitor));
  // Set by the kill() inside runs(), so nothing that may change errno can come between. ESRCH
  // rules out a process that exists but may not be signalled.
  EXPECT_EQ(errno, ESRCH);
}

struct MissingCase {
  const char* name;
  const char* schema;
  const char* key;
  const char* tool;
};

// KeyfileSettings is a fixture without parameters, so the parameter comes in through
// WithParamInterface.
class MissingSetting : public KeyfileSettings, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingSetting, IsGivenUpWithNothingLeftRunning) {
  const MissingCase& c = GetParam();
  GsettingsBooleanWatch watch(c.schema, c.key, {.tool = c.tool, .firstRestart = 10ms});
  ASSERT_TRUE(spinUntil([&] { return watch.givenUp(); }));
  EXPECT_EQ(watch.value(), std::nullopt);
  EXPECT_EQ(watch.monitorProcess(), -1);
}

// Each case has one thing wrong, the schema, the key or the tool, and all must end alike: given
// up, no value, no process.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingSetting,
    ::testing::Values(MissingCase{"NoSuchSchema", "org.example.nothing", "show-banners",
                                  "gsettings"},
                      MissingCase{"NoSuchKey", kSchema, "no-such-key", "gsettings"},
                      MissingCase{"NoTool", kSchema, kKey, "bonko-no-such-gsettings"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bonko
