#include "shell/status_notifier_item.h"

namespace bonko {

// Windows has no StatusNotifierWatcher: its notification area is served by the
// toolkit's icon, which changes its image for attention.
struct StatusNotifierItem::Exported {};

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::registerWithWatcher(const Look&, QMenu&,
                                                                            std::function<void()>) {
  return nullptr;
}

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<Exported> exported)
    : exported_(std::move(exported)) {}

StatusNotifierItem::~StatusNotifierItem() = default;

void StatusNotifierItem::setTooltip(const QString&) {}

void StatusNotifierItem::setAttention(bool) {}

}  // namespace bonko
