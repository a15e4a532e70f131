#include "platform/presence_source.h"

namespace bonko {

std::unique_ptr<PresenceSource> makeSessionPresenceSource() {
  std::vector<std::unique_ptr<PresenceSource>> sources;
  return std::make_unique<PresenceSources>(std::move(sources));
}

}  // namespace bonko
