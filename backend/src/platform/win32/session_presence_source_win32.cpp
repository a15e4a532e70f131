#include "platform/presence_source.h"
#include "platform/win32/presence_microphone_win32.h"
#include "platform/win32/presence_presenting_win32.h"
#include "platform/win32/presence_session_window_win32.h"

namespace bonko {

// Made on the thread that runs Qt's event loop: the session watch's window lives
// there and Qt's message pump delivers its messages.
std::unique_ptr<PresenceSource> makeSessionPresenceSource() {
  std::vector<std::unique_ptr<PresenceSource>> sources;
  sources.push_back(std::make_unique<PresentingPresenceSource>(systemPresentingQueries()));
  sources.push_back(
      std::make_unique<MicrophonePresenceSource>(kMicrophoneConsentStore, ownConsentKeyName()));
  // Without its window the rest still answers; the presence clock sees sleep
  // from its two clocks anyway.
  sources.push_back(SessionWindowPresenceSource::create());
  return std::make_unique<PresenceSources>(std::move(sources));
}

}  // namespace bonko
