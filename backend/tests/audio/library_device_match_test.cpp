/*
 * Runs a table of device lists through matchLibraryDevice, which has to say which entry of the
 * sound library's list plays the endpoint that is sought. A row gives the sought name, the
 * system's endpoints and the library's own list, and expects an index, nothing, or a tie. The rows
 * pin the order of preference: the whole name first, then a name cut to 31 UTF-16 units, and no
 * choice where two endpoints or two entries could be meant.
 */
#include "audio/library_device_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bonko {
namespace {

using Kind = LibraryDeviceMatch::Kind;

// 40 characters: the old sound API keeps the first 31.
const std::string kLongName = "Speakers (Realtek High Definition Audio)";
const std::string kLongCut = kLongName.substr(0, 31);
// 'É' and 'ö' take two bytes each: the first 31 characters are 33 bytes, 30 are 32.
const std::string kAccented = "Écouteurs (Bluetooth Kopfhörer über Funk)";
// Exactly 31 characters with the trailing space, which belongs to the cut: without it this would
// be the 30 of the next constant.
const std::string kAccentedCut = "Écouteurs (Bluetooth Kopfhörer ";
const std::string kAccentedTooShort = "Écouteurs (Bluetooth Kopfhörer";

struct Case {
  const char* what;
  std::string sought;
  std::vector<std::string> endpoints;
  std::vector<std::string> library;
  Kind kind;
  // A position in library, not in endpoints. Rows that expect Missing or Ambiguous leave it at 0,
  // and it is not compared for them.
  std::size_t index = 0;
};

TEST(LibraryDeviceMatchTest, FindsTheDeviceThatPlaysAnEndpoint) {
  // Shares 36 characters with kLongName, so its first 31 are the same kLongCut although the whole
  // names differ.
  const std::string sibling = kLongName.substr(0, 36) + " 2)";
  const std::vector<Case> cases = {
      {"the same name",
       "Speakers",
       {"Speakers", "Headphones"},
       {"Microsoft Sound Mapper - Output", "Headphones", "Speakers"},
       Kind::Found,
       2},
      {"the name cut short",
       kLongName,
       {kLongName, "Headphones"},
       {"Microsoft Sound Mapper - Output", kLongCut, "Headphones"},
       Kind::Found,
       1},
      {"the whole name beats a cut one",
       kLongName,
       {kLongName},
       {kLongCut, kLongName},
       Kind::Found,
       1},
      {"cut by UTF-16 units, not bytes",
       kAccented,
       {kAccented},
       {"Other", kAccentedCut},
       Kind::Found,
       1},
      {"30 units are no cut, though 32 bytes",
       kAccented,
       {kAccented},
       {kAccentedTooShort},
       Kind::Missing},
      {"not listed yet", "USB Headset", {"Speakers", "USB Headset"}, {"Speakers"}, Kind::Missing},
      {"no devices at all", "Speakers", {"Speakers"}, {}, Kind::Missing},
      {"a shorter name is no cut: another device",
       "Speakers (USB)",
       {"Speakers (USB)"},
       {"Speakers"},
       Kind::Missing},
      {"a prefix of under 31 units is no cut",
       "Speakers 2",
       {"Speakers 2"},
       {"Speakers"},
       Kind::Missing},
      {"two devices of the same name",
       "Speakers",
       {"Speakers"},
       {"Speakers", "Speakers"},
       Kind::Ambiguous},
      {"two endpoints of the same name",
       "Speakers",
       {"Speakers", "Speakers"},
       {"Speakers"},
       Kind::Ambiguous},
      {"two endpoints cut to the same name",
       kLongName,
       {kLongName, sibling},
       {kLongCut, kLongCut},
       Kind::Ambiguous},
      {"two endpoints cut to the one device listed",
       kLongName,
       {kLongName, sibling},
       {kLongCut},
       Kind::Ambiguous},
      {"an endpoint named as the cut of another",
       kLongName,
       {kLongName, kLongCut},
       {kLongCut},
       Kind::Ambiguous},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LibraryDeviceMatch match = matchLibraryDevice(c.sought, c.endpoints, c.library);
    EXPECT_EQ(match.kind, c.kind);
    if (c.kind == Kind::Found) {
      EXPECT_EQ(match.index, c.index);
    }
  }
}

}  // namespace
}  // namespace bonko
