#include "platform/linux/engine_sandbox.h"

#include <gtest/gtest.h>

namespace bonko {
namespace {

TEST(EngineSandbox, RefusedForRootOnlySayingWhichRoot) {
  const std::string asRoot = "Bonko runs as root, for whom the engine's sandbox does not start";
  const struct {
    unsigned euid;
    const char* uidMap;
    std::optional<std::string> expected;
  } cases[] = {
      {1000, "         0          0 4294967295\n", std::nullopt},
      // An ordinary user in a namespace of their own: the sandbox can nest there.
      {1000, "      1000       1000          1\n", std::nullopt},
      {0, "         0          0 4294967295\n", asRoot},
      {0, "0 0 4294967295", asRoot},
      // Root of a namespace that a user made (unshare -r), or a container's.
      {0, "         0       1000          1\n",
       "Bonko runs as root of a user namespace (user 1000 outside it), for whom the engine's "
       "sandbox does not start"},
      {0, "         0     100000      65536\n",
       "Bonko runs as root of a user namespace (user 100000 outside it), for whom the engine's "
       "sandbox does not start"},
      {0, "      1000       1000          1\n         0     100000          1\n",
       "Bonko runs as root of a user namespace (user 100000 outside it), for whom the engine's "
       "sandbox does not start"},
      // Root of the initial namespace maps all ids; a part of them is a namespace.
      {0, "         0          0 65536\n",
       "Bonko runs as root of a user namespace (user 0 outside it), for whom the engine's "
       "sandbox does not start"},
      // No map to read (no /proc).
      {0, "", asRoot},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engineSandboxRefusal(c.euid, c.uidMap), c.expected) << c.euid << " " << c.uidMap;
  }
}

}  // namespace
}  // namespace bonko
