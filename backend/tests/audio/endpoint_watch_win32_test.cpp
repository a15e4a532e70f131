// The system's output endpoints as Bonko lists and follows them, and how each is
// found among PortAudio's devices. Under Wine they are the private sound
// server's sinks that scripts/test-wine.sh sets up (one with a name longer than
// the old sound API keeps); a machine without devices skips, unless
// BONKO_TEST_AUDIO_DEVICES says that devices were set up.

#include "audio/endpoint_watch_win32.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "audio/library_device_match.h"
#include "audio/portaudio_library_win32.h"

namespace bonko {
namespace {

bool devicesPromised() {
  const char* promised = std::getenv("BONKO_TEST_AUDIO_DEVICES");
  return promised && std::string(promised) == "1";
}

#define SKIP_WITHOUT_ENDPOINTS(list)                                                    \
  if ((list).empty()) {                                                                 \
    if (devicesPromised()) FAIL() << "no output endpoint although devices were set up"; \
    GTEST_SKIP() << "no output endpoint on this machine";                               \
  }

std::vector<std::string> names(const std::vector<OutputDevice>& endpoints) {
  std::vector<std::string> all;
  for (const OutputDevice& endpoint : endpoints) all.push_back(endpoint.name);
  return all;
}

// Every endpoint has an id of its own and a name, and each is found among
// PortAudio's devices of its default host API, also one whose name the old sound
// API cut short.
TEST(EndpointWatchTest, ListsEachEndpointByIdAndNameAndFindsItsPortAudioDevice) {
  const EndpointList list = listOutputEndpoints();
  EXPECT_EQ(list.error, "");
  SKIP_WITHOUT_ENDPOINTS(list.endpoints);
  std::set<std::string> ids;
  for (const OutputDevice& endpoint : list.endpoints) {
    EXPECT_FALSE(endpoint.id.empty());
    EXPECT_FALSE(endpoint.name.empty());
    EXPECT_TRUE(ids.insert(endpoint.id).second) << "two endpoints share the id " << endpoint.id;
  }

  const PortAudioLibrary library;
  ASSERT_TRUE(library.ok()) << library.error();
  std::vector<std::string> portAudioNames;
  {
    auto guard = PortAudioLibrary::lock();
    const PaHostApiIndex host = Pa_GetDefaultHostApi();
    const PaHostApiInfo* hostInfo = Pa_GetHostApiInfo(host);
    ASSERT_NE(hostInfo, nullptr);
    for (int i = 0; i < hostInfo->deviceCount; ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(Pa_HostApiDeviceIndexToDeviceIndex(host, i));
      if (info && info->name && info->maxOutputChannels > 0)
        portAudioNames.emplace_back(info->name);
    }
  }
  const std::vector<std::string> endpointNames = names(list.endpoints);
  bool sawLongName = false;
  for (const OutputDevice& endpoint : list.endpoints) {
    SCOPED_TRACE(endpoint.name);
    sawLongName = sawLongName || endpoint.name.size() > kTruncatedDeviceNameUnits;
    EXPECT_EQ(matchLibraryDevice(endpoint.name, endpointNames, portAudioNames).kind,
              LibraryDeviceMatch::Kind::Found);
  }
  if (devicesPromised()) {
    EXPECT_TRUE(sawLongName) << "the long-named sink was not listed";
  }
}

// The watch lists the endpoints before it is ready, tells the list once, and
// registers with the system's notifications and leaves them again without a
// failure: a second watch after the first registers as well.
TEST(EndpointWatchTest, RegistersAndUnregistersCleanlyAndTellsTheList) {
  const EndpointList expected = listOutputEndpoints();
  SKIP_WITHOUT_ENDPOINTS(expected.endpoints);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("watch " + std::to_string(round));
    std::vector<std::string> logged;
    std::vector<std::vector<OutputDevice>> told;
    {
      const EndpointWatch watch(
          [&told](const std::vector<OutputDevice>& endpoints) { told.push_back(endpoints); },
          [&logged](const std::string& line) { logged.push_back(line); });
      EXPECT_TRUE(watch.following());
      const EndpointWatch::Snapshot now = watch.snapshot();
      EXPECT_EQ(now.endpoints, expected.endpoints);
      ASSERT_EQ(told.size(), 1U);
      EXPECT_EQ(told.front(), expected.endpoints);
    }
    EXPECT_EQ(logged, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace bonko
