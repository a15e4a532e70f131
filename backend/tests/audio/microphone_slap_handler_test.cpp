#include "audio/microphone_slap_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace bonko {
namespace {

using std::chrono::milliseconds;

struct Fixture {
  Fixture() {
    std::filesystem::create_directories(dir);
    std::ofstream(sound) << "not really audio";
    states->emitToPage = [this](const std::string& event, const std::string& payload) {
      // What the page has been told when the sound is requested: nothing queued yet.
      events.push_back(event + " " + payload + (queuedNow() ? " after play" : ""));
    };
    states->detectorSounded = [this](AlertCause cause) {
      events.push_back(std::string(cause == AlertCause::Slap ? "alert slap" : "alert other") +
                       (queuedNow() ? " after play" : ""));
    };
  }
  ~Fixture() { std::filesystem::remove_all(dir); }

  void set(bool on, float sensitivity) {
    states->features.update({on, sensitivity, false, {{"s", "S", sound}}});
  }
  bool queuedNow() {
    pending += drain();
    return pending > 0;
  }
  int drain() {
    int count = 0;
    while (queue.second.receiveFor(milliseconds(0))) ++count;
    return count;
  }
  int played() {
    const int count = pending + drain();
    pending = 0;
    return count;
  }

  std::filesystem::path dir = scratchFolder("bonko-slap-test-");
  std::string sound = (dir / "slap.mp3").string();
  std::pair<Sender<PlaybackCommand>, Receiver<PlaybackCommand>> queue =
      makeChannel<PlaybackCommand>();
  // Lookups run at once on the asking thread, so each trigger's play is queued
  // by the time the trigger returns.
  std::shared_ptr<ManagedStates> states = std::make_shared<ManagedStates>(
      queue.first, entryExists, [](const std::function<void()>& lookup) { lookup(); });
  std::vector<std::string> events;
  int pending = 0;
};

TEST(MicrophoneSlapHandler, ALoudBufferTellsThePageThenPlays) {
  Fixture f;
  f.set(true, 0.5F);
  const std::vector<float> clap{0.0F, 0.1F, -0.9F, 0.2F};
  handleCapturedBuffer(AppHandle(f.states), clap);
  EXPECT_EQ(f.events, (std::vector<std::string>{"slap null", "alert slap after play"}));
  EXPECT_EQ(f.played(), 1);
}

TEST(MicrophoneSlapHandler, ASoundThatCannotBeFoundRaisesNoAlert) {
  Fixture f;
  f.states->features.update({true, 0.5F, false, {{"s", "S", (f.dir / "gone.mp3").string()}}});
  const std::vector<float> clap{0.9F};
  handleCapturedBuffer(AppHandle(f.states), clap);
  EXPECT_EQ(f.events, (std::vector<std::string>{"slap null"}));
}

TEST(MicrophoneSlapHandler, QuietBuffersAndDetectionOffDoNothing) {
  Fixture f;
  const std::vector<float> quiet{0.1F, -0.4F};
  const std::vector<float> loud{1.0F, -1.0F};
  f.set(true, 0.5F);
  handleCapturedBuffer(AppHandle(f.states), quiet);
  f.set(false, 0.5F);
  handleCapturedBuffer(AppHandle(f.states), loud);
  f.set(false, -1.0F);
  handleCapturedBuffer(AppHandle(f.states), {});
  EXPECT_TRUE(f.events.empty());
  EXPECT_EQ(f.played(), 0);
}

TEST(MicrophoneSlapHandler, EveryLoudBufferOfALongNoiseCountsOnItsOwn) {
  Fixture f;
  f.set(true, 0.3F);
  const std::vector<float> noise(256, 0.6F);
  for (int buffer = 0; buffer < 5; ++buffer) handleCapturedBuffer(AppHandle(f.states), noise);
  EXPECT_EQ(f.events.size(), 10U);
  EXPECT_EQ(f.played(), 5);
}

TEST(MicrophoneSlapHandler, AFailingEmitStillPlays) {
  Fixture f;
  f.set(true, 0.5F);
  f.states->emitToPage = [](const std::string&, const std::string&) {
    throw std::runtime_error("page gone");
  };
  const std::vector<float> clap{0.9F};
  handleCapturedBuffer(AppHandle(f.states), clap);
  EXPECT_EQ(f.played(), 1);
}

}  // namespace
}  // namespace bonko
