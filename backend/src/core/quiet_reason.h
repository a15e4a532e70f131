#pragma once

#include <string_view>

namespace bonko {

// Why Bonko keeps quiet at the moment, if it does. Shown under the dashboard's
// status and reported by `--status` as the stable word below.
enum class QuietReason {
  None,
  Call,
  Presentation,
  Locked,
  DoNotDisturb,
  Media,
  Hours,
};

// The word `--status` carries; empty for `None` (reported as null).
constexpr std::string_view quietReasonWord(QuietReason reason) {
  switch (reason) {
    case QuietReason::None:
      return {};
    case QuietReason::Call:
      return "call";
    case QuietReason::Presentation:
      return "presentation";
    case QuietReason::Locked:
      return "locked";
    case QuietReason::DoNotDisturb:
      return "dnd";
    case QuietReason::Media:
      return "media";
    case QuietReason::Hours:
      return "hours";
  }
  return {};
}

}  // namespace bonko
