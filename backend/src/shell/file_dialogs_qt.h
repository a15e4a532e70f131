#pragma once

#include <QFileDialog>
#include <QPointer>

#include "core/file_dialogs.h"

class QWidget;

namespace bonko {

// Qt's file dialog: the desktop's own where Qt has a platform theme for it
// (GTK, the desktop portal), Qt's widget dialog elsewhere.
class QtFileDialogs final : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* window) : window_(window) {}
  ~QtFileDialogs() override;

  std::optional<std::string> chooseFile(const OpenDialogArgs& args, Chosen chosen) override;

 private:
  QPointer<QWidget> window_;
  QPointer<QFileDialog> open_;
};

}  // namespace bonko
