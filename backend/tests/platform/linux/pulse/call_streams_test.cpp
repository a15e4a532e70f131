#include "platform/linux/pulse/call_streams.h"

#include <gtest/gtest.h>

#include <string>

namespace bonko {
namespace {

constexpr std::int64_t kOwnProcess = 4242;
constexpr std::int64_t kOtherProcess = 777;

struct StreamCase {
  std::string name;
  RecordStreamFacts stream;
  bool call;
};

class CallStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(CallStreams, OnlyAnotherProgramListeningToARealSource) {
  const StreamCase& c = GetParam();
  EXPECT_EQ(countsAsCall(c.stream, kOwnProcess), c.call);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallStreams,
    testing::Values(
        StreamCase{"OtherProgramOnMicrophone", {kOtherProcess, false, false, false}, true},
        StreamCase{"ProgramThatDoesNotSayWho", {std::nullopt, false, false, false}, true},
        StreamCase{"OwnSlapDetection", {kOwnProcess, false, false, false}, false},
        StreamCase{"SinkMonitorRecording", {kOtherProcess, true, false, false}, false},
        StreamCase{"SourceNotDescribedYet", {kOtherProcess, std::nullopt, false, false}, false},
        StreamCase{"CorkedCall", {kOtherProcess, false, true, false}, false},
        StreamCase{"LevelMeterOnMicrophone", {kOtherProcess, false, false, true}, false},
        StreamCase{"OwnStreamOnMonitor", {kOwnProcess, true, false, false}, false}),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

}  // namespace
}  // namespace bonko
