#include "devices/usb_sentinel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fakes/fake_device_watcher.h"
#include "scratch_folder.h"

namespace bonko {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

struct Fixture {
  Fixture() {
    std::filesystem::create_directories(dir);
    std::ofstream(sound) << "not really audio";
  }
  ~Fixture() { std::filesystem::remove_all(dir); }

  void setSentinel(bool on) { states->features.update({false, 0.5F, on, {{"s", "S", sound}}}); }

  std::vector<std::filesystem::path> played() {
    std::vector<std::filesystem::path> files;
    while (auto command = queue.second.receiveFor(milliseconds(0))) {
      if (auto* play = std::get_if<PlayCommand>(&*command)) files.push_back(play->file);
    }
    return files;
  }

  std::filesystem::path dir = scratchFolder("bonko-sentinel-test-");
  std::string sound = (dir / "alarm.mp3").string();
  std::pair<Sender<PlaybackCommand>, Receiver<PlaybackCommand>> queue =
      makeChannel<PlaybackCommand>();
  std::shared_ptr<ManagedStates> states = std::make_shared<ManagedStates>(queue.first);
  nanoseconds now{milliseconds(7'000'000)};
};

TEST(DeviceSentinel, PlaysTheListedSoundOnlyWhenOnAndAtMostOncePerSecond) {
  Fixture f;
  f.setSentinel(false);
  std::vector<std::size_t> queuedAfterEach;
  FakeDeviceWatcher watcher([&](const std::function<void()>& report) {
    const nanoseconds start = f.now;
    auto at = [&](int ms, bool on) {
      f.now = start + milliseconds(ms);
      f.setSentinel(on);
      report();
      queuedAfterEach.push_back(f.played().size());
    };
    at(0, false);     // off: nothing, and the throttle stays empty
    at(100, true);    // first while on: plays at once
    at(600, true);    // throttled
    at(800, false);   // off
    at(1000, false);  // off, though a second has passed
    at(1100, true);   // a second since the last accepted one
    at(1500, true);   // throttled
  });
  runUsbSentinel(AppHandle(f.states), watcher, [&f] { return f.now; });
  EXPECT_EQ(queuedAfterEach, (std::vector<std::size_t>{0, 1, 0, 0, 0, 1, 0}));
}

TEST(DeviceSentinel, QueuesTheSoundFromTheFeatureList) {
  Fixture f;
  f.setSentinel(true);
  FakeDeviceWatcher watcher([](const std::function<void()>& report) { report(); });
  runUsbSentinel(AppHandle(f.states), watcher, [&f] { return f.now; });
  EXPECT_EQ(f.played(), (std::vector<std::filesystem::path>{f.sound}));
}

}  // namespace
}  // namespace bonko
