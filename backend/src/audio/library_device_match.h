#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace bonko {

// Windows' old sound API, which PortAudio's default host API is built on, names a
// device by at most this many UTF-16 units of its endpoint's name.
inline constexpr std::size_t kTruncatedDeviceNameUnits = 31;

struct LibraryDeviceMatch {
  enum class Kind {
    Found,
    // No device of the audio library plays that endpoint (it may have come
    // since the library listed its devices).
    Missing,
    // Several could: their names, or the endpoints' names cut short, are the same.
    Ambiguous,
  };
  Kind kind = Kind::Missing;
  // Into the library's names, when found.
  std::size_t index = 0;
};

// Which of the audio library's devices, named `libraryNames`, plays the endpoint
// called `endpointName` among the endpoints present, called `endpointNames` (the
// one sought included). A device named exactly so is it; failing that, one whose
// name is the endpoint's cut to kTruncatedDeviceNameUnits. A name that would fit
// more than one device, or that another endpoint shares, is no match: playing on
// the wrong device would be worse than on the default.
LibraryDeviceMatch matchLibraryDevice(std::string_view endpointName,
                                      std::span<const std::string> endpointNames,
                                      std::span<const std::string> libraryNames);

}  // namespace bonko
