/*
 * Checks how a log record becomes one line of text and when a log file is due for rotation.
 * Formatting gets a fixed "T" as its timestamp, so whole lines can be compared. Oversized messages
 * go through messagePart first, and the number in their closing note tells how much of the source
 * was kept.
 */
#include "core/log_line.h"

#include <gtest/gtest.h>

#include <string>

namespace bonko {
namespace {

TEST(LogLine, TimestampLevelCategoryAndMessageOnOneLine) {
  struct Case {
    LogLevel level;
    std::string_view category;
    std::string_view message;
    std::string_view line;
  };
  // Line breaks at the end are dropped while inner ones are escaped. A backslash is doubled, so a
  // message holding a backslash and an "n" stays distinct from one holding a newline. A space in
  // the category becomes an underscore, which keeps the space a field separator.
  const Case cases[] = {
      {LogLevel::Warning, "bonko.page", "Failed to fetch idle time: x",
       "T warning bonko.page Failed to fetch idle time: x\n"},
      {LogLevel::Critical, "qt.qpa", "", "T error qt.qpa \n"},
      {LogLevel::Debug, "default", "a", "T debug default a\n"},
      {LogLevel::Info, "bonko.tray", "b", "T info bonko.tray b\n"},
      {LogLevel::Fatal, "x", "c", "T fatal x c\n"},
      // Whatever the message holds, it stays on its line and can be read back.
      {LogLevel::Warning, "p", "one\ntwo\r\nthree", "T warning p one\\ntwo\\r\\nthree\n"},
      {LogLevel::Warning, "p", "ends in its own\r\n\n", "T warning p ends in its own\n"},
      {LogLevel::Warning, "p", "\n", "T warning p \n"},
      {LogLevel::Warning, "p", "tab\tbell\a esc\x1b del\x7f",
       "T warning p tab\\tbell\\x07 esc\\x1b del\\x7f\n"},
      {LogLevel::Warning, "p", "back\\n slash", "T warning p back\\\\n slash\n"},
      {LogLevel::Warning, "p", std::string_view("nul\0byte", 8), "T warning p nul\\x00byte\n"},
      {LogLevel::Warning, "p", "ünïcödé ✓", "T warning p ünïcödé ✓\n"},
      {LogLevel::Warning, "two words", "m", "T warning two_words m\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatLogLine("T", c.level, c.category, c.message), c.line) << c.message;
  }
}

// Takes off the fixed prefix and the final newline, which is the extra 1 in the length. It works
// only for lines made with "T", Warning and category "p".
std::string messagePart(const std::string& line) {
  const std::string prefix = "T warning p ";
  EXPECT_EQ(line.substr(0, prefix.size()), prefix);
  return line.substr(prefix.size(), line.size() - prefix.size() - 1);
}

TEST(LogLine, AHugeMessageIsCutAtACharacterAndSaysHowMuchWasLeft) {
  struct Case {
    std::string message;
    std::size_t kept;  // bytes of the message before the note
  };
  const std::string longAscii(100'000, 'a');
  std::string longUtf8;
  while (longUtf8.size() < 10'000) longUtf8 += "é✓";  // 2- and 3-byte characters
  const std::string newlines = std::string(5'000, '\n') + "end";
  const std::string continuation(10'000, '\x80');  // no character starts anywhere
  // The note appears as soon as the message reaches the limit: that many bytes keep all but 3, and
  // the note says "3 more bytes". With 4 bytes less, the message stays whole.
  const Case cases[] = {
      {std::string(kLogMessageMaxBytes, 'b'), kLogMessageMaxBytes - 3},
      {std::string(kLogMessageMaxBytes - 4, 'b'), kLogMessageMaxBytes - 4},
      {longAscii, kLogMessageMaxBytes - 3},
      {continuation, kLogMessageMaxBytes},
  };
  for (const auto& c : cases) {
    const std::string line = formatLogLine("T", LogLevel::Warning, "p", c.message);
    const std::string part = messagePart(line);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    if (c.kept == c.message.size()) {
      EXPECT_EQ(part, c.message);
    } else {
      EXPECT_EQ(part, c.message.substr(0, c.kept) + " [" +
                          std::to_string(c.message.size() - c.kept) + " more bytes]");
    }
  }
  for (const std::string& message : {longUtf8, newlines}) {
    const std::string part = messagePart(formatLogLine("T", LogLevel::Warning, "p", message));
    const std::size_t note = part.rfind(" [");
    ASSERT_NE(note, std::string::npos);
    EXPECT_LE(note, kLogMessageMaxBytes);
    EXPECT_GT(note, kLogMessageMaxBytes - 4);
    // Never half a character: the cut is followed by one's first byte.
    const std::size_t keptBytes = message.size() - std::stoul(part.substr(note + 2));
    ASSERT_LT(keptBytes, message.size());
    EXPECT_NE(static_cast<unsigned char>(message[keptBytes]) & 0xc0, 0x80);
  }
}

TEST(LogLine, RotationBeforeALineThatWouldPassTheLimit) {
  struct Case {
    std::uint64_t fileBytes;
    std::size_t lineBytes;
    bool rotate;
  };
  // The limit is 100 bytes and may be reached but not passed: 90 + 10 stays, 91 + 10 rotates.
  const Case cases[] = {
      {0, 10, false}, {90, 10, false}, {91, 10, true},
      {100, 1, true}, {0, 500, false},  // longer than the limit alone: an empty file takes it
      {5, 500, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logNeedsRotation(c.fileBytes, c.lineBytes, 100), c.rotate)
        << c.fileBytes << " + " << c.lineBytes;
  }
}

}  // namespace
}  // namespace bonko
