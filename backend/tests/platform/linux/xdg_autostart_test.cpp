/*
 * Exercises switching autostart on and off against a real folder that stands in for the user's
 * config home. Setup makes the folder, the object under test is pointed at it, and the tests
 * compare what isEnabled and setEnabled answer with what is then on disk. setEnabled answers
 * nullopt on success and a message on failure.
 */
#include "platform/linux/xdg_autostart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <variant>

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

  XdgAutostart autostart() {
    return XdgAutostart(configHome_, {"/opt/bonko/bin/bonko", "app.test.Bonko", "Bonko", "Back"});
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

}  // namespace
}  // namespace bonko
