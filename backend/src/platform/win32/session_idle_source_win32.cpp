#include "platform/idle_source_chooser.h"
#include "platform/win32/idle_source_win32.h"

namespace bonko {

std::unique_ptr<IdleSource> makeSessionIdleSource() {
  std::vector<std::unique_ptr<IdleSource>> candidates;
  candidates.push_back(makeWin32IdleSource());
  return std::make_unique<IdleSourceChooser>(std::move(candidates));
}

}  // namespace bonko
