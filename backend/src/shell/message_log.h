#pragma once

#include "core/log_line.h"

namespace bonko {

// Sends every message of the toolkit and the engine (and the program's own, by
// logging category) to `sink` while it exists. Warnings and errors by default;
// `verbose` adds the debug and info lines of the program's own categories, and
// QT_LOGGING_RULES overrides both. Standard error carries only the program's own
// few lines, and fatal messages, unless BONKO_DEBUG is set: then every message
// the rules let through is also printed there, as Qt would.
class MessageLog {
 public:
  MessageLog(LogSink& sink, bool verbose);
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;
};

}  // namespace bonko
