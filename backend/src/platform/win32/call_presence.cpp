#include "platform/win32/call_presence.h"

#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>
#include <vector>

namespace bonko {
namespace {

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

Key openKey(HKEY parent, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return Key(key);
}

std::optional<std::uint64_t> readQword(HKEY key, const wchar_t* name) {
  ULONGLONG value = 0;
  DWORD size = sizeof(value);
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_QWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

// Calls `visit(name, key)` for each subkey that can be opened, until it returns
// true. Entries come and go while this runs; one seen twice or missed is read
// again a second later.
template <typename Visit>
bool anySubkey(HKEY parent, Visit visit) {
  // A key name has at most 255 characters.
  std::array<wchar_t, 256> name{};
  for (DWORD index = 0;; ++index) {
    auto length = static_cast<DWORD>(name.size());
    const LSTATUS status =
        RegEnumKeyExW(parent, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return false;
    if (status != ERROR_SUCCESS) {
      if (status == ERROR_MORE_DATA) continue;
      return false;
    }
    const Key child = openKey(parent, name.data());
    if (child && visit(std::wstring_view(name.data(), length), child.get())) return true;
  }
}

ConsentEntry readEntry(std::wstring_view keyName, HKEY key, bool desktopProgram) {
  return ConsentEntry{
      .keyName = keyName,
      .desktopProgram = desktopProgram,
      .lastUsedTimeStart = readQword(key, L"LastUsedTimeStart"),
      .lastUsedTimeStop = readQword(key, L"LastUsedTimeStop"),
  };
}

bool equalIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring consentKeyName(std::wstring_view executablePath) {
  std::wstring name(executablePath);
  std::replace(name.begin(), name.end(), L'\\', L'#');
  return name;
}

bool anotherProgramRecords(const ConsentEntry& entry, std::wstring_view ownKeyName) {
  // A program that never started has nothing to stop. A stop time that is missing
  // says nothing either: counting such an entry would keep Bonko quiet for good on
  // the strength of one broken entry, which the user could never see.
  const bool inUse = entry.lastUsedTimeStart.value_or(0) != 0 && entry.lastUsedTimeStop &&
                     *entry.lastUsedTimeStop == 0;
  if (!inUse) return false;
  return !(entry.desktopProgram && equalIgnoringCase(entry.keyName, ownKeyName));
}

std::wstring ownConsentKeyName() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A full buffer means the path was cut short: try again with more room.
    if (length < path.size()) return consentKeyName(std::wstring_view(path.data(), length));
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

Win32CallPresence::Win32CallPresence(std::wstring store, std::wstring ownKeyName,
                                     QuestionPace::Now now)
    : store_(std::move(store)),
      ownKeyName_(std::move(ownKeyName)),
      pace_(std::chrono::seconds(1), std::move(now)) {}

PresenceSignals Win32CallPresence::current(const PresenceSwitches& wanted) {
  if (!wanted.quietDuringCalls) {
    pace_.forget();
    recording_ = false;
    return {};
  }
  if (pace_.due()) recording_ = anotherProgramRecordsNow();
  return PresenceSignals{.otherAppRecording = recording_};
}

bool Win32CallPresence::anotherProgramRecordsNow() const {
  const Key store = openKey(HKEY_CURRENT_USER, store_.c_str());
  if (!store) return false;
  return anySubkey(store.get(), [this](std::wstring_view name, HKEY key) {
    if (equalIgnoringCase(name, L"NonPackaged")) {
      return anySubkey(key, [this](std::wstring_view desktopName, HKEY desktopKey) {
        return anotherProgramRecords(readEntry(desktopName, desktopKey, true), ownKeyName_);
      });
    }
    return anotherProgramRecords(readEntry(name, key, false), ownKeyName_);
  });
}

}  // namespace bonko
