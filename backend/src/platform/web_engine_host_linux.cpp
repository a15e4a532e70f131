#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/web_engine_host.h"

namespace bonko {

// A GPU this user may draw with shows up as a DRM render node they can open.
bool gpuDrawingAvailable() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD") &&
        ::access(entry.path().c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
}

// The sandbox refuses to start as root; root means a test machine or a
// container, where the sandbox is not available anyway.
bool engineSandboxUnavailable() { return ::geteuid() == 0; }

}  // namespace bonko
