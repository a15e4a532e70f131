/*
 * Checks how output settings, a volume and a device id, resolve against the devices present, and
 * how the device list is told to the page. The first two tests build fresh settings for each
 * check. The last keeps one OutputDevices object across its steps, so each result there depends on
 * the list stored by the step before.
 */
#include "core/sound_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bonko {
namespace {

TEST(SoundOutput, TheChosenDeviceIsUsedOnlyWhilePresent) {
  const std::vector<OutputDevice> present{{"desk", "Desk speakers"}, {"usb", "Headset"}};
  struct Case {
    OutputSettings settings;
    std::vector<OutputDevice> present;
    std::string device;
    std::string name;
  };
  const Case cases[] = {
      {{100, ""}, present, "", "System default"},
      {{100, "usb"}, present, "usb", "Headset"},
      {{0, "desk"}, present, "desk", "Desk speakers"},
      {{100, "gone"}, present, "", "System default"},
      {{100, "usb"}, {}, "", "System default"},
      // An id is matched whole, never by its start or its name.
      {{100, "us"}, present, "", "System default"},
      {{100, "Headset"}, present, "", "System default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.device);
    EXPECT_EQ(deviceInUse(c.settings, c.present), c.device);
    EXPECT_EQ(outputInUseName(c.settings, c.present), c.name);
  }
}

TEST(SoundOutput, TheGainIsTheSlidersShareOfFullAmplitude) {
  EXPECT_EQ(OutputSettings{}.gain(), 1.0F);
  EXPECT_EQ((OutputSettings{50, ""}.gain()), 0.5F);
  EXPECT_EQ((OutputSettings{0, ""}.gain()), 0.0F);
}

TEST(SoundOutput, TheListIsJsonForThePageAndAChangeIsToldOnce) {
  EXPECT_EQ(outputDevicesJson({}), "[]");
  // The quote must come out escaped and valid UTF-8 must pass through as it is. The byte FF can't
  // occur in UTF-8, so it must become the replacement character (EF BF BD) instead of failing the
  // whole list.
  EXPECT_EQ(outputDevicesJson({{"a\"b", "Caf\xc3\xa9"}, {"bad", "\xff"}}),
            R"([{"id":"a\"b","name":"Café"},{"id":"bad","name":")"
            "\xef\xbf\xbd"
            R"("}])");

  OutputDevices devices;
  EXPECT_FALSE(devices.replace({})) << "an empty list at start is no change";
  EXPECT_TRUE(devices.replace({{"a", "A"}}));
  EXPECT_FALSE(devices.replace({{"a", "A"}}));
  // The id is the same, so this holds the rule that a new name alone counts as a change.
  EXPECT_TRUE(devices.replace({{"a", "A (renamed)"}}));
  EXPECT_EQ(devices.snapshot(), (std::vector<OutputDevice>{{"a", "A (renamed)"}}));
}

}  // namespace
}  // namespace bonko
