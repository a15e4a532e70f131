#include "lib/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bonko {
namespace {

using Kind = RemoteCommand::Kind;

CommandLine parse(std::vector<std::string_view> args) { return parseCommandLine(args, "1.2.3"); }

TEST(CommandLine, StartsTheProgramUnlessACommandIsGiven) {
  struct Case {
    std::vector<std::string_view> args;
    bool inTray;
    bool verbose;
  };
  const Case cases[] = {
      {{}, false, false},
      {{"--minimized"}, true, false},
      // Qt's own options, and what a desktop may add, are not ours to refuse.
      {{"-platform", "xcb"}, false, false},
      {{"-session", "1a2b", "--minimized"}, true, false},
      {{"some-file.mp3"}, false, false},
      {{"--verbose"}, false, true},
      {{"--verbose", "--minimized"}, true, true},
  };
  for (const auto& c : cases) {
    const auto line = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<StartProgram>(line)) << c.args.size();
    EXPECT_EQ(std::get<StartProgram>(line).startInTray, c.inTray);
    EXPECT_EQ(std::get<StartProgram>(line).verbose, c.verbose);
  }
}

TEST(CommandLine, OneCommandGoesToTheRunningProgram) {
  const std::pair<std::vector<std::string_view>, RemoteCommand> cases[] = {
      {{"--pause", "30m"}, {Kind::PauseFor, 1800}},
      {{"--pause=90s"}, {Kind::PauseFor, 90}},
      {{"--pause", "2h"}, {Kind::PauseFor, 7200}},
      {{"--pause", "tomorrow"}, {Kind::PauseUntilTomorrow}},
      {{"--resume"}, {Kind::Resume}},
      {{"--show"}, {Kind::Show}},
      {{"--quit"}, {Kind::Quit}},
      {{"--status"}, {Kind::Status}},
  };
  for (const auto& [args, command] : cases) {
    const auto line = parse(args);
    ASSERT_TRUE(std::holds_alternative<SendToRunning>(line)) << args.front();
    EXPECT_EQ(std::get<SendToRunning>(line).command, command);
  }
}

TEST(CommandLine, BadArgumentsAreOneLineOnStandardErrorAndExitTwo) {
  const std::pair<std::vector<std::string_view>, std::string_view> cases[] = {
      {{"--pause", "0"}, "not \"0\""},
      {{"--pause", "-5m"}, "not \"-5m\""},
      {{"--pause", "99999h"}, "not \"99999h\""},
      {{"--pause", "abc"}, "not \"abc\""},
      {{"--pause="}, "not \"\""},
      {{"--pause"}, "--pause needs a length"},
      {{"--pause", "30m", "--quit"}, "one command at a time, not --pause and --quit"},
      {{"--status", "--status"}, "one command at a time"},
      {{"--minimized", "--quit"}, "--minimized starts Bonko and cannot go with --quit"},
      {{"--status", "--verbose"}, "--verbose starts Bonko and cannot go with --status"},
      {{"--frobnicate"}, "unknown option \"--frobnicate\""},
      {{"--Quit"}, "unknown option \"--Quit\""},
      {{"--quit=now"}, "unknown option \"--quit=now\""},
  };
  for (const auto& [args, reason] : cases) {
    const auto line = parse(args);
    ASSERT_TRUE(std::holds_alternative<PrintAndExit>(line)) << reason;
    const auto& print = std::get<PrintAndExit>(line);
    EXPECT_TRUE(print.toStandardError);
    EXPECT_EQ(print.exitCode, kExitBadArguments);
    EXPECT_NE(print.text.find(reason), std::string::npos) << print.text;
    // One line, naming what is accepted.
    EXPECT_EQ(print.text.find('\n'), print.text.size() - 1) << print.text;
    EXPECT_NE(print.text.find("--pause 90s|30m|2h|tomorrow"), std::string::npos);
  }
}

TEST(CommandLine, HelpAndVersionOnlyPrint) {
  for (auto args : {std::vector<std::string_view>{"--help"},
                    {"--quit", "--help"},
                    {"--pause", "junk", "--help"}}) {
    const auto line = parse(args);
    ASSERT_TRUE(std::holds_alternative<PrintAndExit>(line));
    const auto& print = std::get<PrintAndExit>(line);
    EXPECT_EQ(print.exitCode, 0);
    EXPECT_FALSE(print.toStandardError);
    EXPECT_TRUE(print.text.starts_with("Usage: bonko")) << print.text;
  }
  const auto version = parse({"--version", "--quit"});
  ASSERT_TRUE(std::holds_alternative<PrintAndExit>(version));
  EXPECT_EQ(std::get<PrintAndExit>(version).text, "Bonko 1.2.3\n");
  EXPECT_EQ(std::get<PrintAndExit>(version).exitCode, 0);
}

}  // namespace
}  // namespace bonko
