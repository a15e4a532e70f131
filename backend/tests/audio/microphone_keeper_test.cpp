#include "audio/microphone_keeper.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bonko {
namespace {

using std::chrono::milliseconds;

// The recording device as the keeper's opener sees it.
struct FakeDevice {
  bool refuses = false;
  int attempts = 0;
  int opened = 0;
  int closes = 0;
  std::optional<std::string> failure;
  std::uint64_t soundBuffers = 0;
};

class FakeCapture final : public MicrophoneCapture {
 public:
  explicit FakeCapture(FakeDevice& device) : device_(device) {}
  ~FakeCapture() override { ++device_.closes; }
  std::optional<std::string> failure() const override { return device_.failure; }
  std::uint64_t soundBuffers() const override { return device_.soundBuffers; }

 private:
  FakeDevice& device_;
};

enum class Event { None, Refuse, Accept, Stop, Sound };

// One look of the microphone thread, after `event` happened to the device.
struct Look {
  int atMs;
  bool detectionOn;
  Event event;
  // Expected after the look:
  int attempts;
  bool open;
  std::optional<std::string> report;
  std::optional<int> wakeAtMs;
};

struct KeeperCase {
  std::string name;
  std::vector<Look> looks;
};

class MicrophoneKeeperTable : public testing::TestWithParam<KeeperCase> {};

constexpr MicrophoneTimings kTimings{.watchEvery = milliseconds(100),
                                     .retryAfter = milliseconds(1000),
                                     .stallAfter = milliseconds(2000)};

TEST_P(MicrophoneKeeperTable, OpensOnlyWhileOnAndRetriesAfterAPause) {
  FakeDevice device;
  MicrophoneKeeper keeper(
      [&device]() -> std::unique_ptr<MicrophoneCapture> {
        ++device.attempts;
        if (device.refuses) return nullptr;
        device.failure.reset();  // a new stream runs
        ++device.opened;
        return std::make_unique<FakeCapture>(device);
      },
      kTimings);
  for (const Look& look : GetParam().looks) {
    switch (look.event) {
      case Event::Refuse:
        device.refuses = true;
        break;
      case Event::Accept:
        device.refuses = false;
        break;
      case Event::Stop:
        device.failure = "Connection terminated";
        break;
      case Event::Sound:
        ++device.soundBuffers;
        break;
      case Event::None:
        break;
    }
    const MicrophoneStep step = keeper.step(look.detectionOn, milliseconds(look.atMs));
    SCOPED_TRACE("look at " + std::to_string(look.atMs) + " ms");
    EXPECT_EQ(device.attempts, look.attempts);
    EXPECT_EQ(keeper.isOpen(), look.open);
    EXPECT_EQ(step.report, look.report);
    EXPECT_EQ(step.wakeAt,
              look.wakeAtMs ? std::optional(milliseconds(*look.wakeAtMs)) : std::nullopt);
  }
  EXPECT_EQ(device.opened, device.closes + (keeper.isOpen() ? 1 : 0))
      << "a capture neither held nor closed";
}

constexpr auto kOn = true;
constexpr auto kOff = false;
constexpr auto kNoReport = std::nullopt;
constexpr auto kOnlyOnSwitch = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, MicrophoneKeeperTable,
    testing::Values(KeeperCase{"OffNeverOpensAndWaitsForTheSwitchAlone",
                               {{0, kOff, Event::None, 0, false, kNoReport, kOnlyOnSwitch},
                                {5000, kOff, Event::None, 0, false, kNoReport, kOnlyOnSwitch}}},
                    KeeperCase{"OnOpensOnceAndOffCloses",
                               {{0, kOff, Event::None, 0, false, kNoReport, kOnlyOnSwitch},
                                {10, kOn, Event::None, 1, true, kNoReport, 110},
                                {110, kOn, Event::Sound, 1, true, kNoReport, 210},
                                {210, kOn, Event::None, 1, true, kNoReport, 310},
                                {250, kOff, Event::None, 1, false, kNoReport, kOnlyOnSwitch},
                                {260, kOn, Event::None, 2, true, kNoReport, 360}}},
                    KeeperCase{"AFailedOpenIsTriedAgainOnlyAfterThePause",
                               {{0, kOn, Event::Refuse, 1, false, kNoReport, 1000},
                                {100, kOn, Event::None, 1, false, kNoReport, 1000},
                                {999, kOn, Event::None, 1, false, kNoReport, 1000},
                                {1000, kOn, Event::None, 2, false, kNoReport, 2000},
                                {2000, kOn, Event::Accept, 3, true, kNoReport, 2100}}},
                    KeeperCase{"FlippingTheSwitchDoesNotSkipThePause",
                               {{0, kOn, Event::Refuse, 1, false, kNoReport, 1000},
                                {100, kOff, Event::None, 1, false, kNoReport, kOnlyOnSwitch},
                                {200, kOn, Event::None, 1, false, kNoReport, 1000},
                                {1000, kOn, Event::Accept, 2, true, kNoReport, 1100}}},
                    KeeperCase{"AStoppedCaptureIsReportedOnceAndOpenedAgain",
                               {{0, kOn, Event::None, 1, true, kNoReport, 100},
                                {100, kOn, Event::Stop, 1, false, "Connection terminated", 1100},
                                // The server is still away: silent attempts, one a second.
                                {1100, kOn, Event::Refuse, 2, false, kNoReport, 2100},
                                {2100, kOn, Event::None, 3, false, kNoReport, 3100},
                                {3100, kOn, Event::Accept, 4, true, kNoReport, 3200},
                                // A new capture, a new loss: a new line.
                                {3200, kOn, Event::Stop, 4, false, "Connection terminated", 4200}}},
                    KeeperCase{"AStallIsReportedAndTheCaptureKept",
                               {{0, kOn, Event::Sound, 1, true, kNoReport, 100},
                                {100, kOn, Event::Sound, 1, true, kNoReport, 200},
                                {2100, kOn, Event::None, 1, true,
                                 "no audio from the input device for 2 s", 2200},
                                {2200, kOn, Event::None, 1, true, kNoReport, 2300}}}),
    [](const testing::TestParamInfo<KeeperCase>& info) { return info.param.name; });

}  // namespace
}  // namespace bonko
