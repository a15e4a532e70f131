#include "platform/linux/xdg_autostart.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <variant>
#include <vector>

#include "core/autostart_entry.h"

extern char** environ;

namespace bonko {
namespace {

namespace fs = std::filesystem;

class XdgAutostartTest : public testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the path keeps tests apart when they run as parallel processes; clearing
    // it first removes what an aborted run left behind.
    configHome_ =
        fs::temp_directory_path() /
        ("bonko-autostart-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(configHome_);
    fs::create_directories(configHome_);
  }
  void TearDown() override { fs::remove_all(configHome_); }

  XdgAutostart autostart(fs::path program = "/opt/bonko/bin/bonko") {
    return XdgAutostart(configHome_, {std::move(program), "app.test.Bonko", "Bonko", "Back"});
  }
  fs::path entry() const { return configHome_ / "autostart" / "app.test.Bonko.desktop"; }
  static std::string read(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path configHome_;
};

TEST_F(XdgAutostartTest, OnWritesAFileOfItsOwnAndOffRemovesIt) {
  auto start = autostart();
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ(start.isEnabled(), (std::variant<bool, std::string>(false)));
  // Off when nothing is there is not an error.
  EXPECT_EQ(start.setEnabled(false), std::nullopt);

  ASSERT_EQ(start.setEnabled(true), std::nullopt);
  EXPECT_EQ(start.isEnabled(), (std::variant<bool, std::string>(true)));
  // symlink_status does not follow links, so a link to a regular file would fail here.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry())));
  // The newlines on both sides make this match the whole line, not a part of a longer one.
  EXPECT_NE(read(entry()).find("\nExec=/opt/bonko/bin/bonko --minimized\n"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), fs::directory_iterator()),
            1)
      << "a temporary file was left beside the entry";

  ASSERT_EQ(start.setEnabled(false), std::nullopt);
  EXPECT_FALSE(fs::exists(fs::symlink_status(entry())));
  EXPECT_EQ(start.isEnabled(), (std::variant<bool, std::string>(false)));
}

TEST_F(XdgAutostartTest, ShowsWhatIsOnDiskAndReplacesALinkWithAFile) {
  fs::create_directories(entry().parent_path());
  const fs::path installed = configHome_ / "installed.desktop";
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // link is read.
  std::ofstream(installed) << "[Desktop Entry]\nExec=bonko\nHidden=true\n";
  fs::create_symlink(installed, entry());
  auto start = autostart();
  // Switched off by the desktop, though the file is there.
  EXPECT_EQ(start.isEnabled(), (std::variant<bool, std::string>(false)));

  ASSERT_EQ(start.setEnabled(true), std::nullopt);
  // Had the write gone through the link, this would still be a link and the installed file would
  // have changed.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry())));
  EXPECT_EQ(start.isEnabled(), (std::variant<bool, std::string>(true)));
  // The file the link pointed at is left as it was.
  EXPECT_EQ(read(installed), "[Desktop Entry]\nExec=bonko\nHidden=true\n");
}

TEST_F(XdgAutostartTest, AFolderThatCannotBeMadeIsAnErrorNamingIt) {
  // A file where the folder should be: refused even to root, unlike permissions.
  std::ofstream(configHome_ / "autostart") << "not a folder";
  auto start = autostart();
  const auto error = start.setEnabled(true);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find((configHome_ / "autostart").string()), std::string::npos) << *error;
  // Nothing can be there: off, which is the truth.
  EXPECT_EQ(start.isEnabled(), (std::variant<bool, std::string>(false)));
}

// Whatever lies at the temporary name (a link to another file, a file left by a
// write cut short) is not written through: the entry is a fresh file.
TEST_F(XdgAutostartTest, TheTemporaryFileIsNeverOpenedThroughWhatIsThere) {
  fs::create_directories(entry().parent_path());
  fs::path temporary = entry();
  temporary += ".new";
  const fs::path victim = configHome_ / "victim";
  std::ofstream(victim) << "someone else's";
  fs::create_symlink(victim, temporary);
  auto start = autostart();
  ASSERT_EQ(start.setEnabled(true), std::nullopt);
  EXPECT_EQ(read(victim), "someone else's");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry())));
  EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));

  std::ofstream(temporary) << "[Desktop Entry]\nExec=half";
  ASSERT_EQ(start.setEnabled(true), std::nullopt);
  EXPECT_NE(read(entry()).find("\nExec=/opt/bonko/bin/bonko --minimized\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
}

TEST_F(XdgAutostartTest, APathNoSessionCanStartIsRefusedAndNothingIsWritten) {
  for (const std::string program : {"", "bonko", "/opt/caf\xE9/bonko", "/opt/a\nb/bonko",
                                    "/opt/100%/bonko", R"(/opt/a\b/bonko)", "/opt/$HOME/bonko"}) {
    auto start = autostart(program);
    EXPECT_EQ(start.setEnabled(true), xdgAutostartRefusal(program)) << program;
    EXPECT_FALSE(fs::exists(entry().parent_path())) << program;
  }
}

// Runs `argv` and waits for it; its exit status, or -1.
int run(const std::vector<std::string>& argv);

// Upgraded while it runs: the entry is to start the program installed there now.
TEST_F(XdgAutostartTest, AProgramReplacedWhileItRunsIsNamedByItsPath) {
  const fs::path program = configHome_ / "bin" / "bonko";
  fs::create_directories(program.parent_path());
  fs::copy_file("/bin/sleep", program);
  fs::permissions(program, fs::perms::owner_all);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("60"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  const fs::path link = "/proc/" + std::to_string(pid) + "/exe";
  // Until the child has made the exec, its link names this test.
  while (fs::read_symlink(link) != program) std::this_thread::yield();
  EXPECT_EQ(programFileFromLink(link), program);

  fs::remove(program);
  EXPECT_EQ(fs::read_symlink(link).string(), program.string() + " (deleted)");
  EXPECT_EQ(programFileFromLink(link), program);
  fs::copy_file("/bin/sleep", program);
  EXPECT_EQ(programFileFromLink(link), program);

  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(programFileFromLink(link), fs::path());
}

int run(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Installed in odd places, the program is started by the session with exactly its
// path and --minimized: a stand-in that writes down its arguments is installed
// there, and its entry launched through GLib (and, where systemd's generator is
// there, made into a unit that systemd loads).
TEST_F(XdgAutostartTest, OddInstallPathsAreStartedWithExactlyThePathAndTheArgument) {
  const std::vector<std::string> folders = {
      "My Apps", "a;b&c|d", "(x)<y>*?#~", "café ✓", "a=b,c@d:e!f[g]{h}^", " lead and trail ",
  };
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const fs::path program = configHome_ / "install" / folders[i] / "bonko";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"$BONKO_ARGV_FILE\"\n";
    fs::permissions(program, fs::perms::owner_all);
    auto start = autostart(program);
    ASSERT_EQ(start.setEnabled(true), std::nullopt) << program;

    const fs::path argvFile = configHome_ / ("argv-" + std::to_string(i));
    ASSERT_EQ(run({"/usr/bin/python3", BONKO_LAUNCH_AUTOSTART_ENTRY, entry().string(),
                   argvFile.string()}),
              0)
        << program << "\n"
        << read(entry());
    EXPECT_EQ(read(argvFile), program.string() + '\0' + "--minimized" + '\0') << program;
  }
}

}  // namespace
}  // namespace bonko
