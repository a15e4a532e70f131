#include "platform/win32/registry_autostart.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/platform.h"

namespace bonko {
namespace {

using State = std::variant<bool, std::string>;

// Keys of the test's own below HKEY_CURRENT_USER, so the session's real Run key
// is only touched by the one test that means to.
const RegistryAutostart::Keys kTestKeys{LR"(Software\BonkoTests\Run)",
                                        LR"(Software\BonkoTests\StartupApproved\Run)"};

std::wstring runValue(const std::wstring& key, const wchar_t* name) {
  wchar_t buffer[512] = {};
  DWORD size = sizeof(buffer);
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS) {
    return L"<none>";
  }
  return buffer;
}

bool approvedValueExists() {
  return RegGetValueW(HKEY_CURRENT_USER, kTestKeys.approved.c_str(), L"Bonko", RRF_RT_ANY, nullptr,
                      nullptr, nullptr) == ERROR_SUCCESS;
}

void setApproved(std::uint8_t firstByte) {
  std::vector<std::uint8_t> value(12, 0);
  value[0] = firstByte;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kTestKeys.approved.c_str(), L"Bonko", REG_BINARY,
                            value.data(), static_cast<DWORD>(value.size())),
            ERROR_SUCCESS);
}

class RegistryAutostartTest : public testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, LR"(Software\BonkoTests)"); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, LR"(Software\BonkoTests)"); }
};

TEST_F(RegistryAutostartTest, TheSwitchFollowsTheRunValueAndTheUsersSwitchElsewhere) {
  RegistryAutostart autostart(kTestKeys, L"Bonko", LR"(C:\Program Files\Bonko\bonko.exe)");
  EXPECT_EQ(autostart.isEnabled(), State(false));
  EXPECT_EQ(autostart.setEnabled(false), std::nullopt);

  ASSERT_EQ(autostart.setEnabled(true), std::nullopt);
  EXPECT_EQ(runValue(kTestKeys.run, L"Bonko"),
            LR"("C:\Program Files\Bonko\bonko.exe" --minimized)");
  EXPECT_EQ(autostart.isEnabled(), State(true));

  // Switched off in Task Manager: the Run value stays, the entry does not run.
  setApproved(0x03);
  EXPECT_EQ(autostart.isEnabled(), State(false));
  setApproved(0x02);
  EXPECT_EQ(autostart.isEnabled(), State(true));

  // Turned on here after an off there: it runs again.
  setApproved(0x03);
  ASSERT_EQ(autostart.setEnabled(true), std::nullopt);
  EXPECT_FALSE(approvedValueExists());
  EXPECT_EQ(autostart.isEnabled(), State(true));

  ASSERT_EQ(autostart.setEnabled(false), std::nullopt);
  EXPECT_EQ(runValue(kTestKeys.run, L"Bonko"), L"<none>");
  EXPECT_EQ(autostart.isEnabled(), State(false));
}

// A program Windows would not find at log-on is refused, and nothing is written.
TEST_F(RegistryAutostartTest, APathThatWouldNotStartIsRefusedAndNotWritten) {
  struct Case {
    const wchar_t* program;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {L"", "the path of the running program is not known"},
           {L"bonko.exe", "the program's path is not absolute: bonko.exe"},
           {L"C:bonko.exe", "the program's path is not absolute: C:bonko.exe"},
       }) {
    RegistryAutostart autostart(kTestKeys, L"Bonko", c.program);
    EXPECT_EQ(autostart.setEnabled(true), c.error);
    EXPECT_EQ(runValue(kTestKeys.run, L"Bonko"), L"<none>");
    EXPECT_EQ(autostart.isEnabled(), State(false));
  }
}

TEST(SessionAutostart, RunningProgramFileIsThisTestsOwn) {
  const auto file = runningProgramFile();
  EXPECT_TRUE(file.is_absolute()) << file.string();
  EXPECT_EQ(file.filename(), L"bonko_win32_tests.exe");
}

TEST(SessionAutostart, WritesTheUsersRunKeyWithTheProgramInQuotes) {
  auto autostart = makeAutostart(
      {LR"(C:\Users\Zoë\My Apps\bonko.exe)", "app.bonko.Bonko", "Bonko", "Back to work focus app"});
  const auto run = RegistryAutostart::sessionKeys().run;
  ASSERT_EQ(autostart->setEnabled(true), std::nullopt);
  EXPECT_EQ(runValue(run, L"Bonko"), LR"("C:\Users\Zoë\My Apps\bonko.exe" --minimized)");
  EXPECT_EQ(autostart->isEnabled(), State(true));
  ASSERT_EQ(autostart->setEnabled(false), std::nullopt);
  EXPECT_EQ(runValue(run, L"Bonko"), L"<none>");
}

}  // namespace
}  // namespace bonko
