#include "core/remote_command.h"

#include <gtest/gtest.h>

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
            R"({"paused":false,"pausedUntil":null,"idleSeconds":12,"nagsToday":0,"storage":"ok"})");
  EXPECT_EQ(statusLine(PageStatus{true, 1797030000000, 4}, 0, "2026-12-17T22:30:00+01:00", true),
            R"({"paused":true,"pausedUntil":"2026-12-17T22:30:00+01:00","idleSeconds":0,)"
            R"("nagsToday":4,"storage":"failing"})");
}

}  // namespace
}  // namespace bonko
