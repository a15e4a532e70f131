#include "core/sound_lookup.h"

#include "core/utf8_path.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;

// A relative name as it may be joined below a folder without leaving it: each
// parent step becomes a folder named "_up_", which is where the development layout
// keeps files from above the backend folder. A part that carries a drive or a root
// (on Windows "D:x.mp3" or "\\Windows\\win.ini", even further in as "a\\D:x")
// would replace the folder when joined, so such a name has no inside form.
std::optional<fs::path> insideForm(const fs::path& name) {
  fs::path inside;
  for (const auto& part : name) {
    if (part.has_root_name() || part.has_root_directory()) return std::nullopt;
#ifdef _WIN32
    // No Windows file name holds a colon; in a part it names a drive or a stream.
    if (part.native().find(L':') != std::wstring::npos) return std::nullopt;
#endif
    if (part == "..") {
      inside /= "_up_";
    } else if (part != "." && !part.empty()) {
      inside /= part;
    }
  }
  return inside;
}

}  // namespace

std::vector<fs::path> soundCandidates(std::string_view name, const SoundSearchDirs& dirs) {
  if (name.find('\0') != std::string_view::npos) return {};
  const fs::path file = pathFromUtf8(name);
  // Joining a full path onto a folder gives the full path itself.
  const std::optional<fs::path> inside = file.is_absolute() ? file : insideForm(file);
  if (!inside) return {};
  std::vector<fs::path> candidates;
  if (file.is_absolute()) candidates.push_back(file);
  if (dirs.resourceDir) {
    candidates.push_back(*dirs.resourceDir / *inside);
    candidates.push_back(*dirs.resourceDir / "music" / *inside);
    candidates.push_back(*dirs.resourceDir / "_up_" / "public" / "music" / *inside);
  }
  if (dirs.executableDir) candidates.push_back(*dirs.executableDir / "music" / *inside);
  if (dirs.backendDir) {
    candidates.push_back(dirs.backendDir->parent_path() / "public" / "music" / *inside);
  }
  return candidates;
}

std::optional<fs::path> findSound(std::string_view name, const SoundSearchDirs& dirs,
                                  const EntryExists& exists) {
  for (const auto& candidate : soundCandidates(name, dirs)) {
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}

bool entryExists(const fs::path& path) {
  std::error_code error;
  (void)fs::status(path, error);
  return !error;
}

std::string soundNotFoundError(std::string_view name) {
  return "❌ ERROR: Sound file '" + std::string(name) + "' not found!";
}

}  // namespace bonko
