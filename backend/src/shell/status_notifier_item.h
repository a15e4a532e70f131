#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

class QMenu;

namespace bonko {

// The tray icon as a StatusNotifierItem of our own, for panels that show items
// through a StatusNotifierWatcher on the session bus. The toolkit's own item can
// ask for attention only together with a notification of its own that cannot be
// replaced or withdrawn; this one says `NeedsAttention`, with the attention
// image, for exactly as long as it is asked to. Its menu is the given QMenu, over
// com.canonical.dbusmenu. Where there is no watcher (the XEmbed tray, Windows)
// the toolkit's icon stays in charge.
class StatusNotifierItem {
 public:
  struct Look {
    QIcon image;
    QIcon attentionImage;
    QString tooltip;
    bool attention = false;
  };

  // The item on the session bus, registered with its watcher; null where no
  // watcher is there to register with (always on Windows). `menu` must outlive it.
  static std::unique_ptr<StatusNotifierItem> registerWithWatcher(const Look& look, QMenu& menu,
                                                                 std::function<void()> activate);
  ~StatusNotifierItem();

  void setTooltip(const QString& text);
  void setAttention(bool wanted);

 private:
  struct Exported;
  explicit StatusNotifierItem(std::unique_ptr<Exported> exported);

  std::unique_ptr<Exported> exported_;
};

}  // namespace bonko
