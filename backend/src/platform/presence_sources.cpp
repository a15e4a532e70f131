#include <algorithm>

#include "platform/presence_source.h"

namespace bonko {

PresenceSources::PresenceSources(std::vector<std::unique_ptr<PresenceSource>> sources)
    : sources_(std::move(sources)) {
  std::erase(sources_, nullptr);
}

PresenceSignals PresenceSources::current(const PresenceSwitches& wanted) {
  PresenceSignals all;
  for (const auto& source : sources_) {
    const PresenceSignals one = source->current(wanted);
    all.idleInhibited = all.idleInhibited || one.idleInhibited;
    all.fullscreenFocused = all.fullscreenFocused || one.fullscreenFocused;
    all.otherAppRecording = all.otherAppRecording || one.otherAppRecording;
    all.screenLocked = all.screenLocked || one.screenLocked;
    all.wakeCount += one.wakeCount;
  }
  return all;
}

}  // namespace bonko
