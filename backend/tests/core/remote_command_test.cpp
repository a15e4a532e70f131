#include "core/remote_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace bonko {
namespace {

using Kind = RemoteCommand::Kind;

TEST(RemoteCommand, EveryCommandReadsBackFromItsLine) {
  const RemoteCommand commands[] = {
      {Kind::Show},
      {Kind::StayHidden},
      {Kind::PauseFor, 1},
      {Kind::PauseFor, kMaxPauseSeconds},
      {Kind::PauseUntilTomorrow},
      {Kind::Resume},
      {Kind::Quit},
      {Kind::Status},
  };
  for (const auto& command : commands) {
    const std::string line = remoteCommandLine(command);
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), kMaxRemoteLineBytes);
    EXPECT_EQ(parseRemoteCommand(line), command);
  }
}

TEST(RemoteCommand, AnythingElseOnTheChannelMeansNothing) {
  const std::string_view lines[] = {
      "",
      "s",  // what a start said before commands had words
      "Show",
      "show ",
      " show",
      "show\r",
      "quit\n",
      "status please",
      "pause-for",
      "pause-for ",
      "pause-for 0",
      "pause-for 01",
      "pause-for -5",
      "pause-for +5",
      "pause-for 5s",
      "pause-for 5 ",
      "pause-for 604801",
      "pause-for 99999999999999999999",
      "pause-for 0x10",
      std::string_view("show\0", 5),
      "pause-until-tomorrow 6",
  };
  for (auto line : lines) EXPECT_EQ(parseRemoteCommand(line), std::nullopt) << line;
  EXPECT_EQ(parseRemoteCommand(std::string(kMaxRemoteLineBytes + 1, 'a')), std::nullopt);
}

TEST(RemoteCommand, PauseLengthsOfTheCommandLine) {
  const std::pair<std::string_view, std::optional<RemoteCommand>> cases[] = {
      {"90s", RemoteCommand{Kind::PauseFor, 90}},
      {"30m", RemoteCommand{Kind::PauseFor, 1800}},
      {"2h", RemoteCommand{Kind::PauseFor, 7200}},
      {"168h", RemoteCommand{Kind::PauseFor, kMaxPauseSeconds}},
      {"tomorrow", RemoteCommand{Kind::PauseUntilTomorrow}},
      {"169h", std::nullopt},
      {"99999h", std::nullopt},
      {"999999999h", std::nullopt},
      {"0", std::nullopt},
      {"0s", std::nullopt},
      {"30", std::nullopt},
      {"-5m", std::nullopt},
      {"+5m", std::nullopt},
      {"5 m", std::nullopt},
      {"5M", std::nullopt},
      {"1.5h", std::nullopt},
      {"abc", std::nullopt},
      {"m", std::nullopt},
      {"", std::nullopt},
      {"Tomorrow", std::nullopt},
      {"1d", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parsePauseLength(text), expected) << text;
}

TEST(RemoteCommand, OnlyPausesAndResumesReachThePage) {
  EXPECT_EQ(pauseRequestPayload({Kind::PauseFor, 90}), R"({"kind":"for","seconds":90})");
  EXPECT_EQ(pauseRequestPayload({Kind::PauseUntilTomorrow}), R"({"kind":"tomorrow"})");
  EXPECT_EQ(pauseRequestPayload({Kind::Resume}), R"({"kind":"resume"})");
  for (auto kind : {Kind::Show, Kind::StayHidden, Kind::Quit, Kind::Status}) {
    EXPECT_EQ(pauseRequestPayload({kind}), std::nullopt);
  }
}

TEST(RemoteCommand, StatusIsOneLineOfJson) {
  EXPECT_EQ(statusLine(PageStatus{}, 12, std::nullopt),
            R"({"paused":false,"pausedUntil":null,"idleSeconds":12,"nagsToday":0,"storage":"ok",)"
            R"("quiet":null})");
  EXPECT_EQ(statusLine(PageStatus{true, 1797030000000, 4}, 0, "2026-12-17T22:30:00+01:00", true,
                       QuietReason::DoNotDisturb),
            R"({"paused":true,"pausedUntil":"2026-12-17T22:30:00+01:00","idleSeconds":0,)"
            R"("nagsToday":4,"storage":"failing","quiet":"dnd"})");
  // Each reason as its stable word.
  const std::pair<QuietReason, const char*> words[] = {
      {QuietReason::Call, "call"},     {QuietReason::Presentation, "presentation"},
      {QuietReason::Locked, "locked"}, {QuietReason::DoNotDisturb, "dnd"},
      {QuietReason::Media, "media"},   {QuietReason::Hours, "hours"},
  };
  for (const auto& [reason, word] : words) {
    EXPECT_EQ(
        nlohmann::json::parse(statusLine(PageStatus{}, 0, std::nullopt, false, reason))["quiet"],
        word);
  }
}

TEST(RemoteCommand, OnlyRepliesABonkoGivesAreTaken) {
  using Reply = RemoteReply::Kind;
  const RemoteCommand quit{Kind::Quit};
  const RemoteCommand status{Kind::Status};
  const std::string goodStatus = statusLine(PageStatus{}, 12, std::nullopt);
  struct Case {
    RemoteCommand command;
    std::string line;
    std::optional<RemoteReply> reply;
  };
  const Case cases[] = {
      {quit, "ok", RemoteReply{Reply::Ok, {}}},
      {quit, "error the page is being loaded again",
       RemoteReply{Reply::Error, "the page is being loaded again"}},
      {status, goodStatus, RemoteReply{Reply::Status, goodStatus}},
      {status, "error Bonko is still starting",
       RemoteReply{Reply::Error, "Bonko is still starting"}},
      {status, R"({"paused":false,"idleSeconds":3,"note":"caf\u00e9 \u001b"})",
       RemoteReply{Reply::Status, R"({"paused":false,"idleSeconds":3,"note":"caf\u00e9 \u001b"})"}},
      {status, "{\"paused\":true,\"idleSeconds\":1,\"name\":\"Zoë\"}",
       RemoteReply{Reply::Status, "{\"paused\":true,\"idleSeconds\":1,\"name\":\"Zoë\"}"}},
      // A reply the command does not get.
      {quit, goodStatus, std::nullopt},
      {status, "ok", std::nullopt},
      {quit, "OK", std::nullopt},
      {quit, "ok ", std::nullopt},
      {quit, "error ", std::nullopt},
      {quit, "", std::nullopt},
      // Not the status line.
      {status, "[]", std::nullopt},
      {status, R"({"paused":"no","idleSeconds":3})", std::nullopt},
      {status, R"({"paused":false,"idleSeconds":-3})", std::nullopt},
      {status, R"({"idleSeconds":3})", std::nullopt},
      {status, R"({"paused":false,"idleSeconds":3)", std::nullopt},
      // What a terminal would act on: escapes, C1 controls, malformed UTF-8.
      {quit, "error \x1b]0;owned\x07", std::nullopt},
      {quit, "error a\rb", std::nullopt},
      {quit, "error tab\there", std::nullopt},
      {quit, "error del\x7f", std::nullopt},
      {quit,
       "error \xc2\x9b"
       "31m",
       std::nullopt},                          // CSI as one C1 character
      {quit, "error \xc2\x85", std::nullopt},  // NEL
      {status, "{\"paused\":false,\"idleSeconds\":3,\"x\":\"\x1b[2J\"}", std::nullopt},
      {status, "{\"paused\":false,\"idleSeconds\":3,\"x\":\"\xc2\x9b\"}", std::nullopt},
      {quit, "error \xff", std::nullopt},
      {quit, "error \xc0\xa0", std::nullopt},      // overlong space
      {quit, "error \xe0\x80\x9b", std::nullopt},  // overlong escape
      {quit, "error \xed\xa0\x80", std::nullopt},  // a surrogate
      {quit, "error \xe2\x82", std::nullopt},      // cut short
      {quit, std::string("error a\0b", 9), std::nullopt},
  };
  for (const auto& [command, line, reply] : cases) {
    EXPECT_EQ(parseRemoteReply(command, line), reply) << line;
  }
}

}  // namespace
}  // namespace bonko
