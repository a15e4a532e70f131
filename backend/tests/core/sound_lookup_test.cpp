#include "core/sound_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "core/utf8_path.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;

TEST(SoundLookup, CandidatesInOrderOfPreference) {
  const SoundSearchDirs dirs{fs::path("/res"), fs::path("/bin"), fs::path("/src/backend")};
  EXPECT_EQ(soundCandidates("fart.mp3", dirs),
            (std::vector<fs::path>{"/res/fart.mp3", "/res/music/fart.mp3",
                                   "/res/_up_/public/music/fart.mp3", "/bin/music/fart.mp3",
                                   "/src/public/music/fart.mp3"}));
  // A full path is tried first, and joining it anywhere gives the same path.
#ifdef _WIN32
  constexpr const char* kFullPath = "C:/home/u/a.wav";
#else
  constexpr const char* kFullPath = "/home/u/a.wav";
#endif
  const auto imported = soundCandidates(kFullPath, dirs);
  ASSERT_FALSE(imported.empty());
  EXPECT_EQ(imported.front(), fs::path(kFullPath));
  // Parent steps stay inside the resource directory.
  EXPECT_EQ(soundCandidates("../x.mp3", dirs)[0], fs::path("/res/_up_/x.mp3"));
}

// True when `path` lies lexically below `dir`.
bool isBelow(const fs::path& path, const fs::path& dir) {
  const fs::path relative = path.lexically_normal().lexically_relative(dir.lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

TEST(SoundLookup, RelativeNamesStayInsideEveryFolderTheyAreJoinedTo) {
#ifdef _WIN32
  const SoundSearchDirs dirs{fs::path("C:/res"), fs::path("C:/bin"), fs::path("C:/src/backend")};
  const std::vector<fs::path> folders{"C:/res", "C:/bin/music", "C:/src/public/music"};
#else
  const SoundSearchDirs dirs{fs::path("/res"), fs::path("/bin"), fs::path("/src/backend")};
  const std::vector<fs::path> folders{"/res", "/bin/music", "/src/public/music"};
#endif
  for (const char* name : {"../x.mp3", "../../../etc/passwd", "music/../../x.mp3", "a/./../..",
                           "..", "D:x.mp3", "\\Windows\\win.ini", "a\\D:x.mp3", "a/D:/x.mp3"}) {
    for (const auto& candidate : soundCandidates(name, dirs)) {
      const bool inside = std::any_of(folders.begin(), folders.end(),
                                      [&](const fs::path& dir) { return isBelow(candidate, dir); });
      EXPECT_TRUE(inside) << name << " -> " << candidate;
    }
  }
#ifdef _WIN32
  // Relative to a drive's current folder or to the current drive's root: neither
  // is a full path, and joined onto a folder either would leave it.
  for (const char* name : {"D:x.mp3", "\\Windows\\win.ini", "a\\D:x.mp3", "a/D:/x.mp3"}) {
    EXPECT_TRUE(soundCandidates(name, dirs).empty()) << name;
  }
  const auto imported = soundCandidates("C:\\Users\\u\\a.wav", dirs);
  ASSERT_FALSE(imported.empty());
  EXPECT_EQ(imported.front(), fs::path("C:/Users/u/a.wav"));
#endif
}

// The source is UTF-8, and so is the compiler's narrow execution character set.
constexpr const char* kUnicodeName = "Ünïcødé roast.mp3";

TEST(SoundLookup, NamesAreUtf8AndANulEndsNothingEarly) {
  const SoundSearchDirs dirs{fs::path("/res"), std::nullopt, std::nullopt};
  const auto candidates = soundCandidates(kUnicodeName, dirs);
  ASSERT_FALSE(candidates.empty());
  // (compared as UTF-8 bytes: the test library prints no char8_t text)
  EXPECT_EQ(utf8FromPath(candidates.front().filename()), kUnicodeName);
  // The system call would stop at the NUL and open "bonkooo.mp3" instead.
  using namespace std::string_view_literals;
  EXPECT_TRUE(soundCandidates("bonkooo.mp3\0x"sv, dirs).empty());
  EXPECT_EQ(findSound("bonkooo.mp3\0x"sv, dirs, [](const fs::path&) { return true; }),
            std::nullopt);
}

TEST(SoundLookup, FirstExistingCandidateWinsAndNoneIsAnError) {
  const SoundSearchDirs dirs{fs::path("/res"), fs::path("/bin"), std::nullopt};
  const std::set<fs::path> present{"/res/music/a.mp3", "/bin/music/a.mp3"};
  auto exists = [&](const fs::path& p) { return present.contains(p); };
  EXPECT_EQ(findSound("a.mp3", dirs, exists), fs::path("/res/music/a.mp3"));
  EXPECT_EQ(findSound("b.mp3", dirs, exists), std::nullopt);
  EXPECT_EQ(soundNotFoundError("b.mp3"), "❌ ERROR: Sound file 'b.mp3' not found!");
}

}  // namespace
}  // namespace bonko
