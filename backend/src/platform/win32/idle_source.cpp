#include "platform/win32/idle_source.h"

#include <windows.h>

#include "core/idle_source.h"

namespace bonko {
namespace {

class Win32IdleSource final : public IdleSource {
 public:
  std::optional<std::uint64_t> idleMilliseconds() override {
    LASTINPUTINFO info{};
    info.cbSize = sizeof(info);
    if (!GetLastInputInfo(&info)) {
      return std::nullopt;
    }
    // The clock is read after the last-input tick, so it is never the older of the two.
    return idleMillisFromTicks(GetTickCount(), info.dwTime);
  }
};

}  // namespace

std::unique_ptr<IdleSource> makeWin32IdleSource() { return std::make_unique<Win32IdleSource>(); }

}  // namespace bonko
