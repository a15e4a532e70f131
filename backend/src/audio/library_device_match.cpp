#include "audio/library_device_match.h"

#include <algorithm>

namespace bonko {
namespace {

// UTF-16 units in UTF-8 text: one per character, two for one beyond the Basic
// Multilingual Plane.
std::size_t utf16Units(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0U) != 0x80U) ++units;
    if (byte >= 0xF0U) ++units;
  }
  return units;
}

// Whether `shortName` is `fullName` cut to the old API's length.
bool isCutFrom(std::string_view shortName, std::string_view fullName) {
  return shortName.size() < fullName.size() && fullName.starts_with(shortName) &&
         utf16Units(shortName) >= kTruncatedDeviceNameUnits;
}

LibraryDeviceMatch onlyOne(std::span<const std::string> libraryNames, auto fits) {
  const auto first = std::ranges::find_if(libraryNames, fits);
  if (first == libraryNames.end()) return {LibraryDeviceMatch::Kind::Missing, 0};
  if (std::find_if(first + 1, libraryNames.end(), fits) != libraryNames.end()) {
    return {LibraryDeviceMatch::Kind::Ambiguous, 0};
  }
  return {LibraryDeviceMatch::Kind::Found, static_cast<std::size_t>(first - libraryNames.begin())};
}

}  // namespace

LibraryDeviceMatch matchLibraryDevice(std::string_view endpointName,
                                      std::span<const std::string> endpointNames,
                                      std::span<const std::string> libraryNames) {
  const auto sharing = [&](auto fits) { return std::ranges::count_if(endpointNames, fits) > 1; };

  const auto exact = [&](const std::string& name) { return name == endpointName; };
  const LibraryDeviceMatch byName = onlyOne(libraryNames, exact);
  if (byName.kind != LibraryDeviceMatch::Kind::Missing) {
    if (sharing(exact)) return {LibraryDeviceMatch::Kind::Ambiguous, 0};
    return byName;
  }

  const LibraryDeviceMatch byCut =
      onlyOne(libraryNames, [&](const std::string& name) { return isCutFrom(name, endpointName); });
  if (byCut.kind != LibraryDeviceMatch::Kind::Found) return byCut;
  // Another endpoint cut to the same name would be heard on this device just as well.
  const std::string& cut = libraryNames[byCut.index];
  if (sharing([&](const std::string& name) { return name == cut || isCutFrom(cut, name); })) {
    return {LibraryDeviceMatch::Kind::Ambiguous, 0};
  }
  return byCut;
}

}  // namespace bonko
