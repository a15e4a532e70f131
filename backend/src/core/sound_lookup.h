#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bonko {

inline constexpr std::string_view kDefaultSound = "bonkooo.mp3";

// Folders a sound name is looked up in; any of them may be unknown.
struct SoundSearchDirs {
  std::optional<std::filesystem::path> resourceDir;
  std::optional<std::filesystem::path> executableDir;
  // The backend's source folder during development (BONKO_BACKEND_DIR).
  std::optional<std::filesystem::path> backendDir;
};

// Every place the name may be, in order of preference.
std::vector<std::filesystem::path> soundCandidates(std::string_view name,
                                                   const SoundSearchDirs& dirs);

using EntryExists = std::function<bool(const std::filesystem::path&)>;

// The first candidate with any file-system entry (a directory counts: it simply
// plays nothing).
std::optional<std::filesystem::path> findSound(std::string_view name, const SoundSearchDirs& dirs,
                                               const EntryExists& exists);

bool entryExists(const std::filesystem::path& path);

std::string soundNotFoundError(std::string_view name);

}  // namespace bonko
