#pragma once

#include <string_view>

#include "core/command_handlers.h"
#include "core/command_reply.h"

namespace bonko {

inline constexpr std::string_view kMainWindowLabel = "main";

// Routes one call from the page of the window `windowLabel`. Operation names are
// matched exactly (case and blanks count); only the main window is granted
// anything; arguments are decoded in full before a handler runs.
// Operations that wait on the user (the open-file dialog) or on a file system (a
// sound's lookup) cannot answer here and are refused with a pointer to
// `requestCommand`.
CommandReply dispatchCommand(std::string_view windowLabel, std::string_view operation,
                             std::string_view argsJson, CommandHandlers& handlers);

// The same routing for callers that can take a later answer: every operation is
// accepted, and `done` runs exactly once, at once for all but those that wait on
// the user or a file system (a sound's lookup answers from the thread that did it).
void requestCommand(std::string_view windowLabel, std::string_view operation,
                    std::string_view argsJson, CommandHandlers& handlers, ReplySink done);

}  // namespace bonko
