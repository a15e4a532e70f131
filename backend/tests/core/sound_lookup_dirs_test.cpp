// The lookup against a real temporary folder tree: every candidate place, a
// directory standing in for a file, and the default name.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <random>
#include <string>

#include "core/audio_state.h"
#include "core/playback_requests.h"
#include "core/sound_lookup.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;

class SoundLookupDirs : public ::testing::Test {
 protected:
  SoundLookupDirs() {
    root = fs::temp_directory_path() / ("bonko-lookup-" + std::to_string(std::random_device{}()));
    dirs.resourceDir = root / "res";
    dirs.executableDir = root / "bin";
    dirs.backendDir = root / "repo" / "backend";
    for (const auto& dir : {root / "res", root / "bin", root / "repo" / "backend"}) {
      fs::create_directories(dir);
    }
  }
  ~SoundLookupDirs() override { fs::remove_all(root); }

  fs::path touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path;
  }

  fs::path root;
  SoundSearchDirs dirs;
};

TEST_F(SoundLookupDirs, EachPlaceIsFoundWhenTheSoundIsOnlyThere) {
  const struct {
    const char* where;
    fs::path file;
  } places[] = {
      {"resource dir", fs::path("res") / "a.mp3"},
      {"resource dir music", fs::path("res") / "music" / "a.mp3"},
      {"resource dir _up_/public/music", fs::path("res") / "_up_" / "public" / "music" / "a.mp3"},
      {"program folder music", fs::path("bin") / "music" / "a.mp3"},
      {"backend folder's parent public/music", fs::path("repo") / "public" / "music" / "a.mp3"},
  };
  for (const auto& place : places) {
    const fs::path file = touch(root / place.file);
    EXPECT_EQ(findSound("a.mp3", dirs, entryExists), file) << place.where;
    fs::remove(file);
  }
  EXPECT_EQ(findSound("a.mp3", dirs, entryExists), std::nullopt);
}

TEST_F(SoundLookupDirs, AFullPathIsTakenAsItIs) {
  const fs::path imported = touch(root / "Sounds" / "alarm.wav");
  EXPECT_EQ(findSound(imported.string(), dirs, entryExists), imported);
}

TEST_F(SoundLookupDirs, ADirectoryCountsAsFound) {
  fs::create_directories(root / "res" / "music" / "folder.mp3");
  EXPECT_EQ(findSound("folder.mp3", dirs, entryExists), root / "res" / "music" / "folder.mp3");
}

// What a play is answered, once its lookup (on a thread of its own) is done.
std::optional<std::string> playAnswer(PlaybackRequests& plays, std::optional<std::string> name) {
  std::promise<std::optional<std::string>> answer;
  plays.play(name, [&answer](std::optional<std::string> error) { answer.set_value(error); });
  return answer.get_future().get();
}

TEST_F(SoundLookupDirs, NoNameMeansTheDefaultSound) {
  auto [sender, receiver] = makeChannel<PlaybackCommand>();
  AudioState audio(sender);
  PlaybackRequests plays(audio, dirs);
  EXPECT_EQ(playAnswer(plays, std::nullopt), "❌ ERROR: Sound file 'bonkooo.mp3' not found!");
  EXPECT_FALSE(receiver.tryReceive().has_value());  // nothing queued

  const fs::path bonk = touch(root / "res" / "music" / "bonkooo.mp3");
  EXPECT_EQ(playAnswer(plays, std::nullopt), std::nullopt);
  auto queued = receiver.tryReceive();
  ASSERT_TRUE(queued.has_value());
  EXPECT_EQ(std::get<PlayCommand>(*queued).file, bonk);
}

TEST_F(SoundLookupDirs, TheNotFoundErrorNamesWhatWasAskedFor) {
  auto [sender, receiver] = makeChannel<PlaybackCommand>();
  AudioState audio(sender);
  PlaybackRequests plays(audio, dirs);
  EXPECT_EQ(playAnswer(plays, std::string("goat.mp3")),
            "❌ ERROR: Sound file 'goat.mp3' not found!");
}

}  // namespace
}  // namespace bonko
