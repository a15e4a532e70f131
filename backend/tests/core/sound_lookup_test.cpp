#include "core/sound_lookup.h"

#include <gtest/gtest.h>

#include <set>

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
  EXPECT_EQ(soundCandidates("/home/u/a.wav", dirs).front(), fs::path("/home/u/a.wav"));
  // Parent steps stay inside the resource directory.
  EXPECT_EQ(soundCandidates("../x.mp3", dirs)[0], fs::path("/res/_up_/x.mp3"));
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
