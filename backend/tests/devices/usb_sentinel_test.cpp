#include "devices/usb_sentinel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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
  // Lookups run at once on the asking thread, so each trigger's play is queued
  // by the time the trigger returns.
  std::shared_ptr<ManagedStates> states = std::make_shared<ManagedStates>(
      queue.first, entryExists, [](const std::function<void()>& lookup) { lookup(); });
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

// The watch that fails to start, or ends, comes back: the waits between attempts
// grow from 1 s to a minute and start over once a watch has lived for a minute,
// and each outage is said once.
TEST(DeviceSentinel, AWatchThatCannotStartOrEndsIsMadeAgain) {
  Fixture f;
  f.setSentinel(true);
  // What each attempt gets: no watcher, or one that runs for a while and ends.
  struct Attempt {
    bool made;
    int runsMs = 0;
  };
  const std::vector<Attempt> attempts{
      {false}, {false}, {true, 500}, {true, 500}, {true, 61'000}, {true, 10}, {false},
  };
  std::size_t next = 0;
  std::stop_source stop;
  std::vector<std::string> said;
  std::vector<long> waitsMs;
  SentinelLinks links{
      .makeWatcher = [&]() -> std::unique_ptr<DeviceWatcher> {
        const Attempt attempt = attempts.at(next++);
        if (next == attempts.size()) stop.request_stop();
        if (!attempt.made) return nullptr;
        return std::make_unique<FakeDeviceWatcher>(
            [&f, attempt](const std::function<void()>& report) {
              report();
              f.now += milliseconds(attempt.runsMs);
            },
            "the device event socket closed");
      },
      .wait = [&](milliseconds wait,
                  std::stop_token) { waitsMs.push_back(static_cast<long>(wait.count())); },
      .say = [&](const std::string& line) { said.push_back(line); },
  };
  keepUsbSentinel(
      AppHandle(f.states), links, [&f] { return f.now; }, stop.get_token());

  EXPECT_EQ(waitsMs, (std::vector<long>{1000, 2000, 4000, 8000, 1000, 2000, 4000}));
  EXPECT_EQ(said, (std::vector<std::string>{
                      "Device watch unavailable: trying again in the background",
                      "Device watch running again",
                      "Device watch stopped (the device event socket closed): starting it again "
                      "in 4 s",
                      "Device watch stopped (the device event socket closed): starting it again "
                      "in 8 s",
                      "Device watch stopped (the device event socket closed): starting it again "
                      "in 1 s",
                      "Device watch stopped (the device event socket closed): starting it again "
                      "in 2 s",
                      "Device watch unavailable: trying again in the background",
                  }));
  // Every watch that ran heard its device.
  EXPECT_EQ(f.played().size(), 4U);
}

}  // namespace
}  // namespace bonko
