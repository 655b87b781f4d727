#include "vcl/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace vcl {

std::function<std::optional<String>(const TOpenDialog&)> TOpenDialog::ExecuteHook;

TOpenDialog::TOpenDialog(TComponent* Owner) : TComponent(Owner) {}

QStringList TOpenDialog::QtNameFilters() const {
  QStringList filters;
  const QStringList parts = filter_.split('|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    // Qt's "*.*" wants a dot in the name; here it means every file.
    for (QString& pattern : patterns) {
      if (pattern == "*.*") pattern = "*";
    }
    filters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

std::optional<String> TOpenDialog::RunModal() const {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(QtNameFilters());
  if (!fileName_.isEmpty()) {
    dialog.setDirectory(QFileInfo(fileName_).absolutePath());
    dialog.selectFile(fileName_);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

bool TOpenDialog::Execute() {
  const std::optional<String> chosen = ExecuteHook ? ExecuteHook(*this) : RunModal();
  if (!chosen) return false;
  fileName_ = *chosen;
  QDir::setCurrent(QFileInfo(fileName_).absolutePath());
  return true;
}

}  // namespace vcl
