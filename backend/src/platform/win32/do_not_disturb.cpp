/*
 * Answers whether Windows is in Do Not Disturb by merging two readings, either of which may be
 * absent. systemQuietQueries supplies the real ones as callables, and Win32DoNotDisturb works with
 * whatever pair it is given. isOn asks both again only when the pace says a question is due; in
 * between it repeats the answer kept in on_.
 */
#include "platform/win32/do_not_disturb.h"

#include <chrono>
#include <cstdint>
#include <utility>

namespace bonko {
namespace {

// The shell's well-known state name for Focus assist's active profile.
constexpr std::uint64_t kQuietHoursActiveProfileChanged = 0x0D83063EA3BF1C75ULL;

using QueryStateData = LONG(NTAPI*)(const std::uint64_t* stateName, const void* typeId,
                                    const void* explicitScope, ULONG* changeStamp, void* buffer,
                                    ULONG* bufferSize);

// Looked up at run time, so an ntdll without this export gives null here instead of keeping the
// program from loading.
QueryStateData stateDataQuery() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return nullptr;
  // Through void(*)(): a function pointer of one type to another without a
  // cast between unrelated types.
  return reinterpret_cast<QueryStateData>(
      reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "NtQueryWnfStateData")));
}

}  // namespace

bool quietFrom(std::optional<QUERY_USER_NOTIFICATION_STATE> state,
               std::optional<QuietHoursProfile> profile) {
  // An empty reading counts as not quiet: profile 1 with no notification state gives true, profile
  // 0 with none gives false.
  return (state && *state == QUNS_QUIET_TIME) || (profile && *profile != 0);
}

QuietQueries systemQuietQueries() {
  return QuietQueries{
      .notificationState = []() -> std::optional<QUERY_USER_NOTIFICATION_STATE> {
        QUERY_USER_NOTIFICATION_STATE state{};
        if (FAILED(SHQueryUserNotificationState(&state))) return std::nullopt;
        return state;
      },
      .quietHoursProfile = [query = stateDataQuery()]() -> std::optional<QuietHoursProfile> {
        // The lookup ran once, when the queries were built, so a missing export leaves this
        // reading empty for good.
        if (!query) return std::nullopt;
        ULONG changeStamp = 0;
        QuietHoursProfile profile = 0;
        // Goes in as the buffer's room and comes back as the size of the stored state, hence the
        // comparison after the call.
        ULONG size = sizeof profile;
        const LONG status = query(&kQuietHoursActiveProfileChanged, nullptr, nullptr, &changeStamp,
                                  &profile, &size);
        // A state never written has no data: nothing set, so off.
        if (status < 0 || size != sizeof profile) return std::nullopt;
        return profile;
      },
  };
}

Win32DoNotDisturb::Win32DoNotDisturb(QuietQueries queries, QuestionPace::Now now)
    : queries_(std::move(queries)), pace_(std::chrono::seconds(1), std::move(now)) {}

bool Win32DoNotDisturb::isOn() {
  if (!pace_.due()) return on_;
  // A query left unset is treated like one that could not answer.
  on_ = quietFrom(queries_.notificationState ? queries_.notificationState() : std::nullopt,
                  queries_.quietHoursProfile ? queries_.quietHoursProfile() : std::nullopt);
  return on_;
}

}  // namespace bonko
