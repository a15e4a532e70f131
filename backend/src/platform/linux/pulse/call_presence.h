#pragma once

#include <memory>

#include "core/presence.h"

namespace bonko {

// A call, as the sound server sees it: another program recording from a real
// microphone (see call_streams.h for what counts). Listens to the server's events
// on a connection of its own, made on the first question while calls are wanted
// and closed when they no longer are; nothing runs while nothing changes. Without
// a server the answer is "no", and a new connection is tried every few seconds
// while the page asks.
std::unique_ptr<PresenceSource> makePulseCallPresenceSource();

}  // namespace bonko
