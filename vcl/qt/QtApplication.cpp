#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include "vcl/Dialogs.h"
#include "vcl/qt/QtNative.h"

namespace vcl::qt {
namespace {

QWidget* WindowOf(native::Form* form) { return form ? &static_cast<QtForm*>(form)->Window() : nullptr; }

class QtApplication : public native::Application {
 public:
  QtApplication(int& argc, char** argv) : qt_(argc, argv) {}
  void SetIcon(const TIcon& icon) override { QApplication::setWindowIcon(LoadIcon(icon)); }
  void Run(native::Form& mainForm) override {
    mainForm.Show();
    QApplication::exec();
  }
  void ShowErrorBox(const String& caption, const String& message, native::Form* owner) override {
    QMessageBox box(QMessageBox::Critical, ToQt(caption), ToQt(message), QMessageBox::Ok, WindowOf(owner));
    box.exec();
  }
  // Qt's texts are English; for another language its translations (Debian's
  // qt6-translations-l10n) are loaded where they are installed.
  // Also the window's app ID on Wayland.
  void SetDesktopEntry(const String& name) override { QGuiApplication::setDesktopFileName(ToQt(name)); }
  void SetLanguage(const String& language) override {
    QCoreApplication::removeTranslator(&translator_);
    if (language == String("en")) return;
    if (translator_.load("qtbase_" + ToQt(language), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(&translator_);
    }
  }

 private:
  QApplication qt_;
  QTranslator translator_;
};

// The filters as Qt takes them, one "description (patterns)" each.
QStringList NameFilters(const String& filter) {
  QStringList filters;
  for (const auto& [description, patterns] : FilterPairs(filter)) {
    QStringList each = ToQt(patterns).split(';', Qt::SkipEmptyParts);
    // Qt's "*.*" wants a dot in the name; here it means every file.
    for (QString& pattern : each) {
      if (pattern == "*.*") pattern = "*";
    }
    filters << ToQt(description) + " (" + each.join(' ') + ")";
  }
  return filters;
}

}  // namespace
}  // namespace vcl::qt

namespace vcl::native {

std::unique_ptr<Application> CreateApplication(int& argc, char** argv) {
  return std::make_unique<qt::QtApplication>(argc, argv);
}

std::optional<String> RunOpenDialog(const String& filter, const String& fileName, Form* owner) {
  QFileDialog dialog(qt::WindowOf(owner));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(qt::NameFilters(filter));
  if (!fileName.IsEmpty()) {
    const QString previous = qt::ToQt(fileName);
    dialog.setDirectory(QFileInfo(previous).absolutePath());
    dialog.selectFile(previous);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return qt::FromQt(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

}  // namespace vcl::native
