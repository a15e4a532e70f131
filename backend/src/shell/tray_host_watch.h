#pragma once

#include <QObject>
#include <memory>

namespace bonko {

// Whether a tray host is there to show the icon on, and word when one appears
// (or comes back, as a panel does after a restart). One implementation per
// platform: Linux desktops start their panel whenever they like, Windows always
// has its notification area.
class TrayHostWatch final : public QObject {
  Q_OBJECT

 public:
  explicit TrayHostWatch(QObject* parent = nullptr);
  ~TrayHostWatch() override;

  bool hostPresent() const;

 signals:
  void hostAppeared();

 private:
  struct Platform;
  std::unique_ptr<Platform> platform_;
};

}  // namespace bonko
