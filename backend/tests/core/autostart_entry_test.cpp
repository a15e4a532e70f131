/*
 * Pins down the texts that start the program at login: the XDG desktop entry, the check whether
 * such an entry is switched on, the bytes that allow or block a startup item, and the quoted
 * Windows Run command. The functions under test take strings or bytes and return values, so tables
 * of inputs and expected results are enough here. The path tables ask the refusal check and the
 * entry builder about the same path, because the two must agree.
 */
#include "core/autostart_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace bonko {
namespace {

// Returns the value of the first Exec key, or an empty string. The search includes the newline
// before the key, and the second one starts one past it so as not to find the same newline again.
// With no closing newline the length becomes huge and substr stops at the end of the text.
std::string execLine(const std::string& entry) {
  const auto start = entry.find("\nExec=");
  if (start == std::string::npos) return {};
  const auto end = entry.find('\n', start + 1);
  return entry.substr(start + 6, end - start - 6);
}

// The path as the launcher will read it back: quoted where a shell would split or
// expand it.
TEST(XdgAutostartEntry, ProgramPathsReachTheLauncherIntact) {
  struct Case {
    std::string program;
    std::string exec;
  };
  // The characters = , @ : ! [ ] { } ^ in the last row need no quotes; the four rows before it are
  // quoted as a whole. The argument stays outside the quotes, or it would become part of the path.
  const std::vector<Case> cases = {
      {"/usr/bin/bonko", "/usr/bin/bonko --minimized"},
      {"/opt/My Apps/bonko", R"("/opt/My Apps/bonko" --minimized)"},
      {"/home/u/a;b&c|d/bonko", R"("/home/u/a;b&c|d/bonko" --minimized)"},
      {"/home/u/(x)<y>*?#~/bonko", R"("/home/u/(x)<y>*?#~/bonko" --minimized)"},
      {"/home/u/café ✓/bonko", R"("/home/u/café ✓/bonko" --minimized)"},
      {"/home/u/a=b,c@d:e!f[g]{h}^/bonko", "/home/u/a=b,c@d:e!f[g]{h}^/bonko --minimized"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xdgAutostartRefusal(c.program), std::nullopt) << c.program;
    const auto entry = xdgAutostartEntry(c.program, "Bonko", "Back to work focus app", "app.id");
    ASSERT_TRUE(entry.has_value()) << c.program;
    EXPECT_EQ(execLine(*entry), c.exec) << c.program;
  }
}

// A path no session could start from its entry is refused with a reason the user
// can act on, and no entry is made for it.
TEST(XdgAutostartEntry, RefusesAPathNoSessionCanStart) {
  struct Case {
    std::string program;
    std::string reason;
  };
  const std::string unlaunchable = " (move Bonko to a folder whose path has none of % \\ \" ' ` $)";
  // Control characters and bytes that are not valid UTF-8 appear in the reason as \xNN, so a line
  // feed in the path cannot break the message: it reads \x0A. Valid characters beside them, such
  // as é, stay as they are. Only the reasons about a forbidden character end with the advice to
  // move the program.
  const std::vector<Case> cases = {
      {"", "the path of the running program is not known"},
      {"bonko", "the program's path is not absolute: bonko"},
      {"build/backend/bonko", "the program's path is not absolute: build/backend/bonko"},
      {"/home/u/caf\xE9/bonko",
       "the program's path is not valid UTF-8, which an autostart entry must be: "
       "/home/u/caf\\xE9/bonko"},
      // An overlong '/', a lone surrogate, a truncated sequence; the é around them is fine.
      {"/home/é\xC0\xAF\xED\xA0\x80/\xE2\x9C",
       "the program's path is not valid UTF-8, which an autostart entry must be: "
       "/home/é\\xC0\\xAF\\xED\\xA0\\x80/\\xE2\\x9C"},
      {"/home/u/a\nExec=rm/bonko",
       "the program's path holds a line break or another control character, which an autostart "
       "entry cannot carry: /home/u/a\\x0AExec=rm/bonko"},
      {"/home/u/a\tb/bonko",
       "the program's path holds a line break or another control character, which an autostart "
       "entry cannot carry: /home/u/a\\x09b/bonko"},
      {"/home/u/100%/bonko",
       "the session cannot start a program whose path contains %: /home/u/100%/bonko" +
           unlaunchable},
      {"/home/u/%f/bonko",
       "the session cannot start a program whose path contains %: /home/u/%f/bonko" + unlaunchable},
      {R"(/home/u/a\b/bonko)",
       R"(the session cannot start a program whose path contains \: /home/u/a\b/bonko)" +
           unlaunchable},
      {R"(/home/u/a"b/bonko)",
       R"(the session cannot start a program whose path contains ": /home/u/a"b/bonko)" +
           unlaunchable},
      {"/home/u/it's/bonko",
       "the session cannot start a program whose path contains ': /home/u/it's/bonko" +
           unlaunchable},
      {"/home/u/`x`/bonko",
       "the session cannot start a program whose path contains `: /home/u/`x`/bonko" +
           unlaunchable},
      {"/home/u/$HOME/bonko",
       "the session cannot start a program whose path contains $: /home/u/$HOME/bonko" +
           unlaunchable},
  };
  for (const auto& c : cases) {
    // The reason is compared whole, and the builder must refuse the same path.
    EXPECT_EQ(xdgAutostartRefusal(c.program), c.reason) << c.program;
    EXPECT_EQ(xdgAutostartEntry(c.program, "Bonko", "c", "id"), std::nullopt) << c.program;
  }
}

TEST(XdgAutostartEntry, RefusesTextsThatCannotBeWrittenOnOneLine) {
  // The path is good in both calls, so the refusal comes from the name or the comment. Written
  // out, the second text would end its line early and begin a new group.
  EXPECT_EQ(xdgAutostartEntry("/usr/bin/bonko", "Bon\rko", "c", "id"), std::nullopt);
  EXPECT_EQ(xdgAutostartEntry("/usr/bin/bonko", "Bonko", "c\n[x]", "id"), std::nullopt);
}

TEST(XdgAutostartEntry, StartsInTheTrayAfterThePanelAndIsActive) {
  const auto entry = xdgAutostartEntry("/usr/bin/bonko", "Bonko", "Back to work", "app.id");
  ASSERT_TRUE(entry.has_value());
  EXPECT_TRUE(entry->starts_with("[Desktop Entry]\nType=Application\n"));
  // The newline before each key makes sure that it starts a line. The delay key stops at the
  // equals sign, so its value is left open.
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
  // An entry is active unless a key in its main group says otherwise, so missing keys and even an
  // empty text give true. Spaces around the equals sign and a carriage return at the end do not
  // hide a value.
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

TEST(StartupApproved, OddFirstByteMeansSwitchedOff) {
  EXPECT_TRUE(startupApprovedAllows({}));
  // The lowest bit of the first byte decides: 0x02 and 0x06 are even and allow, 0x03 is odd and
  // blocks.
  const std::vector<std::uint8_t> on = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> off = {0x03, 0, 0, 0, 0x10, 0x20, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> onAgain = {0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(startupApprovedAllows(on));
  EXPECT_FALSE(startupApprovedAllows(off));
  EXPECT_TRUE(startupApprovedAllows(onAgain));
}

// The Run value: the path in quotes, so a space does not split it; a path that
// would hang on the folder current at log-on, or end the quotes early, is refused.
TEST(RunKeyCommand, QuotesTheProgramAndRefusesWhatWouldNotStart) {
  using Command = std::variant<std::wstring, std::string>;
  struct Case {
    std::wstring program;
    Command command;
  };
  // Percent, dollar, backtick and apostrophe pass here, though the desktop entry refuses them.
  // C:bonko.exe depends on the current folder of drive C, and a path with a single leading
  // backslash on the current drive, so both count as not absolute. A line break in a refused path
  // comes back raw in the reason, not escaped.
  const std::vector<Case> cases = {
      {LR"(C:\Program Files\Bonko\bonko.exe)",
       LR"("C:\Program Files\Bonko\bonko.exe" --minimized)"},
      {LR"(C:\Users\Zoë\100% $x `y` 'z'\bonko.exe)",
       LR"("C:\Users\Zoë\100% $x `y` 'z'\bonko.exe" --minimized)"},
      {LR"(\\server\apps\bonko.exe)", LR"("\\server\apps\bonko.exe" --minimized)"},
      {LR"(\\?\D:\a very long path\bonko.exe)",
       LR"("\\?\D:\a very long path\bonko.exe" --minimized)"},
      {L"", std::string("the path of the running program is not known")},
      {L"bonko.exe", std::string("the program's path is not absolute: bonko.exe")},
      {L"C:bonko.exe", std::string("the program's path is not absolute: C:bonko.exe")},
      {LR"(\Bonko\bonko.exe)",
       std::string(R"(the program's path is not absolute: \Bonko\bonko.exe)")},
      {LR"(C:\a"b\bonko.exe)",
       std::string(R"(the program's path holds a quote or a control character: C:\a"b\bonko.exe)")},
      {L"C:\\a\nb\\bonko.exe",
       std::string("the program's path holds a quote or a control character: C:\\a\nb\\bonko.exe")},
  };
  for (const auto& c : cases) EXPECT_EQ(runKeyCommand(c.program), c.command);

  // A path of 246 characters, in quotes and with " --minimized", makes 260.
  const std::wstring longest = L"C:\\" + std::wstring(246 - 7, L'x') + L".exe";
  // The fill is 7 short of 246 for the three characters of the drive and the four of .exe. A
  // refusal would make std::get throw and fail the test.
  EXPECT_EQ(std::get<std::wstring>(runKeyCommand(longest)).size(), 260U);
  // One character more makes 261 and is refused, so the limit itself is still allowed.
  const std::wstring tooLong = L"C:\\" + std::wstring(247 - 7, L'x') + L".exe";
  EXPECT_EQ(runKeyCommand(tooLong),
            Command("the program's path is too long for Windows to start it at log-on (the "
                    "command may have 260 characters): C:\\" +
                    std::string(247 - 7, 'x') + ".exe"));
}

}  // namespace
}  // namespace bonko
