// The program's threads on the states they share, all at once and each on a
// thread of its own: the page's pushes and commands (the main thread), the slap
// handler (the capture library's thread), the USB sentinel's trigger and the
// playback thread draining the queue. Under ThreadSanitizer
// (scripts/test-sanitizers.sh) a race on any of them fails this test; in every
// build, a request lost between the threads does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/fake_audio_output.h"
#include "audio/microphone_slap_handler.h"
#include "audio/playback_engine.h"
#include "core/app_handle.h"
#include "core/detector_playback.h"
#include "scratch_folder.h"

namespace bonko {
namespace {

constexpr int kRounds = 200;

TEST(SharedStates, EveryThreadsRequestsReachThePlaybackThreadWhileThePagePushes) {
  const std::filesystem::path dir = scratchFolder("bonko-shared-states-test-");
  std::filesystem::create_directories(dir);
  std::vector<std::string> files;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "end.mp3"}) {
    files.push_back((dir / name).string());
    std::ofstream(files.back()) << "not really audio";
  }
  const std::string endFile = files.back();
  files.pop_back();

  auto [sender, receiver] = makeChannel<PlaybackCommand>();
  auto states = std::make_shared<ManagedStates>(sender);
  std::atomic<int> slapsTold{0};
  states->emitToPage = [&slapsTold](const std::string&, const std::string&) {
    slapsTold.fetch_add(1);
  };
  const AppHandle app(states);
  const auto configWith = [&files](std::size_t sounds) {
    FeatureConfig config{
        .micEnabled = true, .micSensitivity = 0.5F, .usbEnabled = true, .sounds = {}};
    for (std::size_t i = 0; i < sounds; ++i) config.sounds.push_back({"s", "S", files[i]});
    return config;
  };
  ASSERT_TRUE(app.features().update(configWith(1)));

  // Only the playback thread touches these until it is joined.
  FakeSounds sounds;
  for (std::size_t i = 0; i < files.size(); ++i) sounds.add(files[i], static_cast<int>(i), 200);
  FakeAudioOutput output;
  int opened = 0;
  bool sawEnd = false;
  const SoundOpener open = sounds.opener();
  std::thread playback([&, queue = std::move(receiver)]() mutable {
    PlaybackEngine engine(output, [&](const PlayCommand& play, OutputFormat format) {
      if (play.file == endFile) {
        sawEnd = true;
        return std::unique_ptr<SoundSource>();
      }
      ++opened;
      return open(play, format);
    });
    while (!sawEnd) serveNext(queue, engine, [](const std::string&) {});
  });

  std::thread capture([&app] {
    const std::vector<float> clap{0.0F, 0.1F, -0.9F, 0.2F};
    for (int round = 0; round < kRounds; ++round) handleCapturedBuffer(app, clap);
  });
  std::thread usb([&app] {
    for (int round = 0; round < kRounds; ++round) {
      if (app.features().usbEnabled()) playForDetector(app, AlertCause::Device);
    }
  });
  // Plays are looked up on threads of their own and answered from there; a stop
  // or a newer play makes an older one come too late, so not every play is heard,
  // but every one is answered, once.
  std::atomic<int> pagePlays{0};
  std::atomic<int> pageAnswers{0};
  std::promise<void> allAnswered;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(app.features().update(configWith(1 + static_cast<std::size_t>(round) % 3)));
    app.plays().play(files[static_cast<std::size_t>(round) % 3],
                     [&](const std::optional<std::string>& error) {
                       if (!error) pagePlays.fetch_add(1);
                       if (pageAnswers.fetch_add(1) + 1 == kRounds) allAnswered.set_value();
                     });
    EXPECT_EQ(app.plays().stop(), std::nullopt);
  }
  capture.join();
  usb.join();
  allAnswered.get_future().wait();
  // The newest request of all: whatever the others' lookups find now is stale.
  std::promise<std::optional<std::string>> endAnswer;
  app.plays().play(endFile, [&](std::optional<std::string> error) { endAnswer.set_value(error); });
  EXPECT_EQ(endAnswer.get_future().get(), std::nullopt);
  playback.join();
  std::filesystem::remove_all(dir);

  EXPECT_EQ(pagePlays.load(), kRounds);
  EXPECT_EQ(slapsTold.load(), kRounds);
  EXPECT_LE(opened, 3 * kRounds);
}

}  // namespace
}  // namespace bonko
