#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/presence.h"
#include "core/question_pace.h"

namespace bonko {

// Where Windows keeps, per program, when it last used the microphone; the same
// store feeds the microphone icon in the task bar.
inline constexpr wchar_t kMicrophoneConsentStore[] =
    LR"(Software\Microsoft\Windows\CurrentVersion\CapabilityAccessManager\ConsentStore\microphone)";

// The name a desktop program's entry has below the store's NonPackaged key: its
// full path with every backslash turned into '#'.
std::wstring consentKeyName(std::wstring_view executablePath);

// One program's entry, as read from the store.
struct ConsentEntry {
  std::wstring_view keyName;
  bool desktopProgram = false;  // below NonPackaged; otherwise a packaged app
  std::optional<std::uint64_t> lastUsedTimeStart;
  std::optional<std::uint64_t> lastUsedTimeStop;
};

// Whether the entry says its program records right now (it started and has not
// stopped), and the program is not Bonko itself. Names compare without case, as
// the file system does.
bool anotherProgramRecords(const ConsentEntry& entry, std::wstring_view ownKeyName);

// This executable's entry name.
std::wstring ownConsentKeyName();

// Another program recording from a microphone: most likely a call. Reads the
// user's consent store at most once a second, and only while the user wants to
// be left alone during calls. The registry is the kernel's, so no other program
// is waited on.
class Win32CallPresence final : public PresenceSource {
 public:
  // `store` below HKEY_CURRENT_USER; a missing key reads as nobody recording.
  Win32CallPresence(std::wstring store, std::wstring ownKeyName,
                    QuestionPace::Now now = QuestionPace::Clock::now);

  PresenceSignals current(const PresenceSwitches& wanted) override;

 private:
  bool anotherProgramRecordsNow() const;

  std::wstring store_;
  std::wstring ownKeyName_;
  QuestionPace pace_;
  bool recording_ = false;
};

}  // namespace bonko
