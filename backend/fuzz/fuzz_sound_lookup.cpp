// Sound names against the lookup: whatever the name, every place it is looked for
// is the name itself when that is a full path, or lies inside one of the folders
// it was joined to. Anything else aborts, so the fuzzer reports it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/sound_lookup.h"
#include "core/utf8_path.h"

namespace {

namespace fs = std::filesystem;

bool isBelow(const fs::path& path, const fs::path& dir) {
  const fs::path relative = path.lexically_normal().lexically_relative(dir);
  return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const bonko::SoundSearchDirs dirs{fs::path("/res"), fs::path("/bin"), fs::path("/src/backend")};
  const fs::path folders[] = {"/res", "/bin/music", "/src/public/music"};
  for (const auto& candidate : bonko::soundCandidates(name, dirs)) {
    if (candidate.is_absolute() && candidate == bonko::pathFromUtf8(name)) continue;
    bool inside = false;
    for (const auto& folder : folders) inside = inside || isBelow(candidate, folder);
    if (!inside) {
      std::fprintf(stderr, "candidate %s leaves its folder\n", candidate.c_str());
      std::abort();
    }
  }
  return 0;
}
