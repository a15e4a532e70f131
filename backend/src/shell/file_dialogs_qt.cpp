#include "shell/file_dialogs_qt.h"

#include <QWidget>

#include "core/name_filter.h"

namespace bonko {

QtFileDialogs::~QtFileDialogs() {
  // A dialog still open when the program quits answers nobody.
  if (open_) open_->disconnect();
}

std::optional<std::string> QtFileDialogs::chooseFile(const OpenDialogArgs& args, Chosen chosen) {
  if (!window_) return "the window is gone";
  if (open_) {
    open_->raise();
    open_->activateWindow();
    return "an open-file dialog is already open";
  }

  // Owned by the window, as Qt dialogs are, and deleted once it closes.
  auto* dialog = new QFileDialog(window_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  if (args.title) dialog->setWindowTitle(QString::fromStdString(*args.title));
  if (!args.filters.empty()) {
    QStringList filters;
    for (const FileFilter& filter : args.filters) {
      filters << QString::fromStdString(nameFilter(filter));
    }
    dialog->setNameFilters(filters);
  }

  QObject::connect(dialog, &QDialog::finished, dialog,
                   [dialog, chosen = std::move(chosen)](int result) {
                     const QStringList files = dialog->selectedFiles();
                     if (result == QDialog::Accepted && !files.isEmpty()) {
                       chosen(files.constFirst().toStdString());
                     } else {
                       chosen(std::nullopt);
                     }
                   });
  open_ = dialog;
  dialog->open();
  return std::nullopt;
}

}  // namespace bonko
