#include "core/log_line.h"

#include <algorithm>

namespace bonko {
namespace {

std::string_view levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Critical:
      return "error";
    case LogLevel::Fatal:
      return "fatal";
  }
  return "?";
}

void appendEscaped(std::string& out, unsigned char c) {
  constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (c < 0x20 || c == 0x7f) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xf];
  } else {
    out += static_cast<char>(c);
  }
}

bool isContinuationByte(unsigned char c) { return (c & 0xc0) == 0x80; }

}  // namespace

std::string formatLogLine(std::string_view timestamp, LogLevel level, std::string_view category,
                          std::string_view message) {
  std::string line;
  line.reserve(timestamp.size() + category.size() + std::min(message.size(), kLogMessageMaxBytes) +
               16);
  line.append(timestamp).append(" ").append(levelName(level)).append(" ");
  // A category is a name the program chose; escaped all the same.
  for (const char c : category) {
    if (c == ' ') {
      line += '_';
    } else {
      appendEscaped(line, static_cast<unsigned char>(c));
    }
  }
  line += ' ';
  // Many messages end in a line break of their own; the line has one.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.remove_suffix(1);
  }
  const std::size_t messageStart = line.size();
  std::size_t used = 0;
  for (; used < message.size(); ++used) {
    const auto c = static_cast<unsigned char>(message[used]);
    // Stop before a character that might not fit (an escape takes four bytes),
    // never inside one; stray continuation bytes stop at the limit itself.
    const std::size_t length = line.size() - messageStart;
    if (length >= kLogMessageMaxBytes) break;
    if (!isContinuationByte(c) && length + 4 > kLogMessageMaxBytes) break;
    appendEscaped(line, c);
  }
  if (used < message.size()) {
    line += " [" + std::to_string(message.size() - used) + " more bytes]";
  }
  line += '\n';
  return line;
}

}  // namespace bonko
