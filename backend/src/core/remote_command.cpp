#include "core/remote_command.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

namespace bonko {
namespace {

using Kind = RemoteCommand::Kind;

// The words of the wire, one per kind that takes no number.
constexpr std::array<std::pair<Kind, std::string_view>, 6> kWords{{
    {Kind::Show, "show"},
    {Kind::StayHidden, "stay-hidden"},
    {Kind::PauseUntilTomorrow, "pause-until-tomorrow"},
    {Kind::Resume, "resume"},
    {Kind::Quit, "quit"},
    {Kind::Status, "status"},
}};

constexpr std::string_view kPauseFor = "pause-for ";

// Digits only, no sign, no leading zero, no blanks: one spelling per number, so
// a line either means exactly one thing or nothing.
std::optional<std::uint64_t> parseCount(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits.front() == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<RemoteCommand> pauseFor(std::uint64_t seconds) {
  if (seconds == 0 || seconds > kMaxPauseSeconds) return std::nullopt;
  return RemoteCommand{Kind::PauseFor, static_cast<std::uint32_t>(seconds)};
}

// Well-formed UTF-8 with nothing below a space, no DEL and no C1 control: what
// may reach a terminal as it is.
bool printableText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x20 || lead == 0x7f) return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
      point = lead & 0x1fU;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      point = lead & 0x0fU;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      point = lead & 0x07U;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0U) != 0x80) return false;
      point = (point << 6U) | (next & 0x3fU);
    }
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    if (overlong || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff) ||
        (point >= 0x80 && point <= 0x9f)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::optional<RemoteReply> parseRemoteReply(const RemoteCommand& command, std::string_view line) {
  if (!printableText(line)) return std::nullopt;
  if (line.starts_with(kReplyErrorPrefix) && line.size() > kReplyErrorPrefix.size()) {
    return RemoteReply{RemoteReply::Kind::Error,
                       std::string(line.substr(kReplyErrorPrefix.size()))};
  }
  if (command.kind != Kind::Status) {
    if (line == kReplyOk) return RemoteReply{RemoteReply::Kind::Ok, {}};
    return std::nullopt;
  }
  const auto parsed = nlohmann::json::parse(line, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("paused") ||
      !parsed["paused"].is_boolean() || !parsed.contains("idleSeconds") ||
      !parsed["idleSeconds"].is_number_unsigned()) {
    return std::nullopt;
  }
  return RemoteReply{RemoteReply::Kind::Status, std::string(line)};
}

std::string remoteCommandLine(const RemoteCommand& command) {
  if (command.kind == Kind::PauseFor)
    return std::string(kPauseFor) + std::to_string(command.seconds);
  for (const auto& [kind, word] : kWords) {
    if (kind == command.kind) return std::string(word);
  }
  return {};
}

std::optional<RemoteCommand> parseRemoteCommand(std::string_view line) {
  if (line.size() > kMaxRemoteLineBytes) return std::nullopt;
  if (line.starts_with(kPauseFor)) {
    auto seconds = parseCount(line.substr(kPauseFor.size()));
    return seconds ? pauseFor(*seconds) : std::nullopt;
  }
  for (const auto& [kind, word] : kWords) {
    if (line == word) return RemoteCommand{kind};
  }
  return std::nullopt;
}

std::optional<RemoteCommand> parsePauseLength(std::string_view text) {
  if (text == "tomorrow") return RemoteCommand{Kind::PauseUntilTomorrow};
  if (text.size() < 2) return std::nullopt;
  std::uint64_t unit = 0;
  switch (text.back()) {
    case 's':
      unit = 1;
      break;
    case 'm':
      unit = 60;
      break;
    case 'h':
      unit = 3600;
      break;
    default:
      return std::nullopt;
  }
  auto count = parseCount(text.substr(0, text.size() - 1));
  if (!count) return std::nullopt;
  return pauseFor(*count * unit);  // at most 9 digits times 3600: no overflow
}

std::optional<std::string> pauseRequestPayload(const RemoteCommand& command) {
  switch (command.kind) {
    case Kind::PauseFor:
      return R"({"kind":"for","seconds":)" + std::to_string(command.seconds) + "}";
    case Kind::PauseUntilTomorrow:
      return R"({"kind":"tomorrow"})";
    case Kind::Resume:
      return R"({"kind":"resume"})";
    default:
      return std::nullopt;
  }
}

std::string statusLine(const PageStatus& status, std::uint64_t idleSeconds,
                       const std::optional<std::string>& pausedUntil, bool storageFailing,
                       QuietReason quiet) {
  const auto quietWord = quietReasonWord(quiet);
  nlohmann::ordered_json line{
      {"paused", status.isPaused},
      {"pausedUntil", pausedUntil ? nlohmann::ordered_json(*pausedUntil) : nullptr},
      {"idleSeconds", idleSeconds},
      {"nagsToday", status.nagsToday},
      {"storage", storageFailing ? "failing" : "ok"},
      {"quiet",
       quietWord.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(quietWord)},
  };
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace bonko
