#include "core/sound_lookup.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;

// Joins a relative name below the resource directory without letting ".." climb
// out of it: each parent step becomes a folder named "_up_", which is where the
// development layout keeps files from above the backend folder.
fs::path joinInside(const fs::path& dir, const fs::path& name) {
  if (name.is_absolute()) return name;
  fs::path joined = dir;
  for (const auto& part : name) {
    if (part == "..") {
      joined /= "_up_";
    } else if (part != "." && !part.empty()) {
      joined /= part;
    }
  }
  return joined;
}

}  // namespace

std::vector<fs::path> soundCandidates(std::string_view name, const SoundSearchDirs& dirs) {
  const fs::path file{std::string(name)};
  std::vector<fs::path> candidates;
  if (file.is_absolute()) candidates.push_back(file);
  if (dirs.resourceDir) {
    candidates.push_back(joinInside(*dirs.resourceDir, file));
    candidates.push_back(joinInside(*dirs.resourceDir / "music", file));
    candidates.push_back(joinInside(*dirs.resourceDir / "_up_" / "public" / "music", file));
  }
  if (dirs.executableDir) candidates.push_back(*dirs.executableDir / "music" / file);
  if (dirs.backendDir) {
    candidates.push_back(dirs.backendDir->parent_path() / "public" / "music" / file);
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
