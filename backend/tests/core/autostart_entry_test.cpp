/*
 * Checks the text of a Linux desktop autostart entry, and the reading of on/off state both from
 * such an entry and from a short binary value. The entry is built as a string, so the tests search
 * it for whole lines. Building can fail, in which case there is no entry at all.
 */
#include "core/autostart_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace bonko {
namespace {

// Searching for the newline before the key keeps a longer key that ends in Exec from matching. The
// 6 skips that newline and "Exec=". If no newline follows, the huge count is clipped by substr and
// the rest of the text is returned.
std::string execLine(const std::string& entry) {
  const auto start = entry.find("\nExec=");
  if (start == std::string::npos) return {};
  const auto end = entry.find('\n', start + 1);
  return entry.substr(start + 6, end - start - 6);
}

// The path as the launcher will read it back: quoted where a shell would split or
// expand it, each escape written twice (once for the quoting, once for the file
// format), a percent sign doubled so it is not taken for a field code.
TEST(XdgAutostartEntry, ProgramPathsReachTheLauncherIntact) {
  struct Case {
    std::string program;
    std::string exec;
  };
  // A dollar sign needs one backslash for the quoting, and the file format doubles it to two. A
  // literal backslash is already two after quoting, so it ends up as four. A percent sign or an
  // accented letter alone does not cause quoting.
  const std::vector<Case> cases = {
      {"/usr/bin/bonko", "/usr/bin/bonko --minimized"},
      {"/opt/My Apps/bonko", R"("/opt/My Apps/bonko" --minimized)"},
      {"/home/u/$HOME/bonko", R"("/home/u/\\$HOME/bonko" --minimized)"},
      {R"(/home/u/a"b/bonko)", R"("/home/u/a\\"b/bonko" --minimized)"},
      {R"(/home/u/a\b/bonko)", R"("/home/u/a\\\\b/bonko" --minimized)"},
      {"/home/u/`x`/bonko", R"("/home/u/\\`x\\`/bonko" --minimized)"},
      {"/home/u/100%/bonko", "/home/u/100%%/bonko --minimized"},
      {"/home/u/it's;here/bonko", R"("/home/u/it's;here/bonko" --minimized)"},
      {"/home/u/café/bonko", "/home/u/café/bonko --minimized"},
  };
  for (const auto& c : cases) {
    const auto entry = xdgAutostartEntry(c.program, "Bonko", "Back to work focus app", "app.id");
    ASSERT_TRUE(entry.has_value()) << c.program;
    EXPECT_EQ(execLine(*entry), c.exec) << c.program;
  }
}

// A line break inside a value would start a new key: the first program path here would add a
// second Exec line.
TEST(XdgAutostartEntry, RefusesWhatCannotBeWrittenOnOneLine) {
  EXPECT_EQ(xdgAutostartEntry("/home/u/a\nExec=rm/bonko", "Bonko", "c", "id"), std::nullopt);
  EXPECT_EQ(xdgAutostartEntry("/usr/bin/bonko", "Bon\rko", "c", "id"), std::nullopt);
}

TEST(XdgAutostartEntry, StartsInTheTrayAfterThePanelAndIsActive) {
  const auto entry = xdgAutostartEntry("/usr/bin/bonko", "Bonko", "Back to work", "app.id");
  ASSERT_TRUE(entry.has_value());
  EXPECT_TRUE(entry->starts_with("[Desktop Entry]\nType=Application\n"));
  // The delay line is matched up to its equals sign, so its value is free to change.
  for (const char* line : {"\nName=Bonko\n", "\nIcon=app.id\n",
                           "\nX-GNOME-Autostart-Delay=", "\nX-KDE-autostart-after=panel\n"}) {
    EXPECT_NE(entry->find(line), std::string::npos) << line;
  }
  EXPECT_TRUE(xdgAutostartEntryActive(*entry));
}

TEST(XdgAutostartEntry, AnEntryTheDesktopSwitchedOffIsNotActive) {
  struct Case {
    std::string text;
    bool active;
  };
  const std::vector<Case> cases = {
      {"[Desktop Entry]\nExec=bonko\n", true},
      {"[Desktop Entry]\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true\r\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
      // Keys of another group say nothing about the entry.
      {"[Desktop Entry]\nExec=bonko\n[Desktop Action x]\nHidden=true\n", true},
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(xdgAutostartEntryActive(c.text), c.active) << c.text;
}

// Only the lowest bit of the first byte decides: 0x02 and 0x06 are even and allow startup, 0x03 is
// odd and blocks it. An empty value also allows it.
TEST(StartupApproved, OddFirstByteMeansSwitchedOff) {
  EXPECT_TRUE(startupApprovedAllows({}));
  const std::vector<std::uint8_t> on = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> off = {0x03, 0, 0, 0, 0x10, 0x20, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> onAgain = {0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(startupApprovedAllows(on));
  EXPECT_FALSE(startupApprovedAllows(off));
  EXPECT_TRUE(startupApprovedAllows(onAgain));
}

}  // namespace
}  // namespace bonko
