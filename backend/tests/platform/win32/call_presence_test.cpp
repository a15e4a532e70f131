/*
 * Tests how a running call is recognised from the microphone consent entries in the Windows
 * registry. The first tables check the pure parts: turning a program path into a key name, and
 * judging one entry by its name, kind and two times. The fixture then writes entries under a
 * registry key of its own and asks Win32CallPresence about them, with a clock the test moves by
 * hand. The last test asks about the session's own store instead.
 */
#include "platform/win32/call_presence.h"

#include <gtest/gtest.h>

#include <string>

namespace bonko {
namespace {

using namespace std::chrono_literals;

struct PathCase {
  std::string name;
  std::wstring path;
  std::wstring keyName;
};

class ConsentKeyNames : public testing::TestWithParam<PathCase> {};

TEST_P(ConsentKeyNames, TurnEveryBackslashIntoAHash) {
  // Registry key names cannot contain a backslash, as it separates levels. The mapping cannot be
  // undone: a hash already in the path looks the same as a replaced backslash.
  EXPECT_EQ(consentKeyName(GetParam().path), GetParam().keyName);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsentKeyNames,
    testing::Values(PathCase{"ProgramFiles", LR"(C:\Program Files\Bonko\bonko.exe)",
                             L"C:#Program Files#Bonko#bonko.exe"},
                    PathCase{"NetworkShare", LR"(\\server\apps\call.exe)",
                             L"##server#apps#call.exe"},
                    PathCase{"NonAsciiUser", LR"(C:\Users\Zoë\AppData\Local\Bonko\bonko.exe)",
                             L"C:#Users#Zoë#AppData#Local#Bonko#bonko.exe"},
                    PathCase{"HashAlreadyThere", LR"(D:\C#\tool.exe)", L"D:#C##tool.exe"},
                    PathCase{"SlashesStay", L"C:/odd/path.exe", L"C:/odd/path.exe"},
                    PathCase{"Empty", L"", L""}),
    [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

constexpr wchar_t kOwn[] = L"C:#Program Files#Bonko#bonko.exe";
constexpr std::uint64_t kStarted = 133'500'000'000'000'000ULL;  // a FILETIME in 2024

struct EntryCase {
  std::string name;
  std::wstring keyName;
  bool desktopProgram;
  // An absent value and a zero are different cases: a stop of 0 means still in use, while a
  // missing stop does not count as recording.
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> stop;
  bool records;
};

class ConsentEntries : public testing::TestWithParam<EntryCase> {};

TEST_P(ConsentEntries, CountAnotherProgramThatStartedAndHasNotStopped) {
  const EntryCase& c = GetParam();
  const ConsentEntry entry{.keyName = c.keyName,
                           .desktopProgram = c.desktopProgram,
                           .lastUsedTimeStart = c.start,
                           .lastUsedTimeStop = c.stop};
  // The second argument is the asking program's own key name. It excludes an entry when the names
  // match without regard to case and the entry is a desktop program's; a packaged app with the
  // same name still counts.
  EXPECT_EQ(anotherProgramRecords(entry, kOwn), c.records);
}

// FILETIME ticks are 100 ns long, so the stop at kStarted + 600'000'000 lies 60 seconds after the
// start.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsentEntries,
    testing::Values(
        EntryCase{"DesktopCallNow", L"C:#Apps#call.exe", true, kStarted, 0, true},
        EntryCase{"PackagedAppNow", L"Microsoft.WindowsSoundRecorder_8wekyb3d8bbwe", false,
                  kStarted, 0, true},
        EntryCase{"DesktopCallEnded", L"C:#Apps#call.exe", true, kStarted, kStarted + 600'000'000,
                  false},
        EntryCase{"NeverStarted", L"C:#Apps#call.exe", true, 0, 0, false},
        EntryCase{"NoStartValue", L"C:#Apps#call.exe", true, std::nullopt, 0, false},
        EntryCase{"NoStopValue", L"C:#Apps#call.exe", true, kStarted, std::nullopt, false},
        EntryCase{"NoValuesAtAll", L"C:#Apps#call.exe", true, std::nullopt, std::nullopt, false},
        EntryCase{"BonkoItself", kOwn, true, kStarted, 0, false},
        EntryCase{"BonkoItselfOtherCase", L"c:#PROGRAM FILES#bonko#Bonko.EXE", true, kStarted, 0,
                  false},
        EntryCase{"BonkoCopyElsewhere", L"D:#Bonko#bonko.exe", true, kStarted, 0, true},
        EntryCase{"PackagedAppNamedLikeBonko", kOwn, false, kStarted, 0, true},
        EntryCase{"LongerNameStartingLikeBonko", L"C:#Program Files#Bonko#bonko.exe.old", true,
                  kStarted, 0, true}),
    [](const testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

TEST(OwnConsentKeyName, IsThisExecutablesFullPathWithHashes) {
  const std::wstring name = ownConsentKeyName();
  EXPECT_EQ(name.find(L'\\'), std::wstring::npos);
  // Guards the substr calls below: the suffix is 22 characters long, and a shorter name would make
  // size() - 22 wrap round.
  ASSERT_GT(name.size(), 25U);
  EXPECT_EQ(name.substr(1, 2), L":#");
  EXPECT_EQ(name.substr(name.size() - 22), L"#bonko_win32_tests.exe");
}

// A store of the test's own below HKEY_CURRENT_USER, laid out as Windows lays out
// the real one.
constexpr wchar_t kTestRoot[] = LR"(Software\BonkoTestsPresence)";
constexpr wchar_t kTestStore[] = LR"(Software\BonkoTestsPresence\microphone)";

class MicrophoneStore : public testing::Test {
 protected:
  // The result is ignored because the key is normally absent here. Deleting before as well as
  // after a test clears what an aborted run left.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot); }

  static void setEntry(const std::wstring& relativeKey, std::uint64_t start, std::uint64_t stop) {
    // A packaged app's entry sits directly below the store, a desktop program's one level deeper
    // under NonPackaged, so callers pass that prefix themselves.
    const std::wstring key = std::wstring(kTestStore) + L"\\" + relativeKey;
    // RegSetKeyValueW creates the key and its missing parents, so the first entry also brings the
    // store into being. Calling it again for the same key overwrites the times.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"LastUsedTimeStart", REG_QWORD,
                              &start, sizeof(start)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"LastUsedTimeStop", REG_QWORD, &stop,
                              sizeof(stop)),
              ERROR_SUCCESS);
    const wchar_t allow[] = L"Allow";
    // The size is in bytes and includes the terminating zero, as REG_SZ data requires; sizeof on
    // the array gives both.
    ASSERT_EQ(
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Value", REG_SZ, allow, sizeof(allow)),
        ERROR_SUCCESS);
  }

  QuestionPace::Clock::time_point now_{};
  // The lambda reads now_ anew at each call, so advancing the member moves the source's clock.
  // now_ is declared first and therefore exists before the source is built.
  Win32CallPresence source_{kTestStore, kOwn, [this] { return now_; }};
};

TEST_F(MicrophoneStore, FindsAnotherProgramRecordingAmongPackagedAndDesktopEntries) {
  const PresenceSwitches on{};
  EXPECT_FALSE(source_.current(on).otherAppRecording) << "no store at all";

  setEntry(L"Microsoft.WindowsSoundRecorder_8wekyb3d8bbwe", kStarted, kStarted + 1);
  setEntry(LR"(NonPackaged\C:#Apps#old.exe)", kStarted, kStarted + 5);
  setEntry(std::wstring(LR"(NonPackaged\)") + kOwn, kStarted, 0);
  // A full second must pass before each new question, or the source would answer from its previous
  // reading and miss the entries just written.
  now_ += 1s;
  EXPECT_FALSE(source_.current(on).otherAppRecording) << "only ended uses and Bonko's own";

  setEntry(LR"(NonPackaged\C:#Apps#call.exe)", kStarted + 10, 0);
  now_ += 1s;
  EXPECT_TRUE(source_.current(on).otherAppRecording) << "a desktop program records";

  // The desktop call is ended in the same step that starts the packaged one, so a true answer can
  // come from the packaged entry alone.
  setEntry(LR"(NonPackaged\C:#Apps#call.exe)", kStarted + 10, kStarted + 20);
  setEntry(L"Microsoft.WindowsSoundRecorder_8wekyb3d8bbwe", kStarted + 30, 0);
  now_ += 1s;
  EXPECT_TRUE(source_.current(on).otherAppRecording) << "a packaged app records";

  setEntry(L"Microsoft.WindowsSoundRecorder_8wekyb3d8bbwe", kStarted + 30, kStarted + 40);
  now_ += 1s;
  EXPECT_FALSE(source_.current(on).otherAppRecording) << "every call ended";
}

TEST_F(MicrophoneStore, ReadsAtMostOnceASecondAndNotAtAllWhileSwitchedOff) {
  const PresenceSwitches on{};
  const PresenceSwitches off{.quietDuringCalls = false, .quietDuringPresentations = true};

  setEntry(LR"(NonPackaged\C:#Apps#call.exe)", kStarted, 0);
  EXPECT_TRUE(source_.current(on).otherAppRecording);

  // The call ends; within the second the last reading stands.
  setEntry(LR"(NonPackaged\C:#Apps#call.exe)", kStarted, kStarted + 1);
  now_ += 999ms;
  // The reading was taken at 0 ms, so at 999 ms it still stands although the entry has a stop
  // time; 1 ms later the second is full and the store is read again.
  EXPECT_TRUE(source_.current(on).otherAppRecording);
  now_ += 1ms;
  EXPECT_FALSE(source_.current(on).otherAppRecording);

  // Switched off, a call reads as none; switched on again it is read at once.
  setEntry(LR"(NonPackaged\C:#Apps#call.exe)", kStarted + 2, 0);
  EXPECT_FALSE(source_.current(off).otherAppRecording);
  // The clock has not moved since the reading at 1000 ms, which said false. The pace alone would
  // repeat that, so passing through the switched-off state must make the next question read
  // afresh.
  EXPECT_TRUE(source_.current(on).otherAppRecording);
}

TEST(Win32CallPresence, TheSessionsOwnStoreReadsAsNobodyRecordingHere) {
  Win32CallPresence source(kMicrophoneConsentStore, ownConsentKeyName());
  // This depends on the machine: it holds while no other program in the session is using the
  // microphone.
  EXPECT_FALSE(source.current(PresenceSwitches{}).otherAppRecording);
}

}  // namespace
}  // namespace bonko
