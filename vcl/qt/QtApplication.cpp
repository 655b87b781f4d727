#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vcl/SysUtils.h"
#include "vcl/qt/QtNative.h"

namespace vcl::qt {
namespace {

QWidget* WindowOf(native::Form* form) { return form ? &static_cast<QtForm*>(form)->Window() : nullptr; }

// Kana and kanji: the letters of Japanese words, which run on without spaces.
bool IsJapaneseLetter(QChar c) {
  const char16_t unit = c.unicode();
  return (unit >= 0x3041 && unit <= 0x30FF && unit != 0x30FB) || (unit >= 0x3400 && unit <= 0x4DBF) ||
         (unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0xF900 && unit <= 0xFAFF);
}

// Qt breaks a line of Japanese between any two characters, in the middle of
// a word too (ファイル / や). Joined (U+2060, no width) letter to letter, the
// text breaks only where it pauses: at a space, after 、。」 and the like, or
// before 「 and (.
QString BreakingWhereTheTextPauses(const QString& text) {
  QString joined;
  joined.reserve(text.size() * 2);
  for (qsizetype at = 0; at < text.size(); ++at) {
    if (at > 0 && IsJapaneseLetter(text[at - 1]) && IsJapaneseLetter(text[at])) joined += QChar(0x2060);
    joined += text[at];
  }
  return joined;
}

// While Qt starts: its messages are held back, and a fatal one (no platform
// plugin could start: no display, or one that cannot be reached) is replaced
// by the program's own sentence, and the program ends with status 1 instead
// of aborting with a core.
class StartWatch {
 public:
  explicit StartWatch(const String& noDisplay) : noDisplay_(noDisplay.ToUtf8()), previous_(Watch(this)) {}
  ~StartWatch() {
    qInstallMessageHandler(previous_);
    watch_ = nullptr;
    // Qt started after all: what it said goes where it would have.
    const QMessageLogContext context;
    for (const auto& [type, text] : held_) {
      if (previous_) {
        previous_(type, context, text);
      } else {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
      }
    }
  }
  StartWatch(const StartWatch&) = delete;
  StartWatch& operator=(const StartWatch&) = delete;

 private:
  static QtMessageHandler Watch(StartWatch* watch) {
    watch_ = watch;
    return qInstallMessageHandler(Hold);
  }

  static void Hold(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtFatalMsg) {
      watch_->held_.emplace_back(type, text);
      return;
    }
    std::fprintf(stderr, "%s\n", watch_->noDisplay_.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }

  static inline StartWatch* watch_ = nullptr;
  std::string noDisplay_;
  std::vector<std::pair<QtMsgType, QString>> held_;
  QtMessageHandler previous_;  // last: the watch starts when it is set
};

class QtApplication : public native::Application {
 public:
  QtApplication(int& argc, char** argv, const String& noDisplay)
      : startWatch_(std::make_unique<StartWatch>(noDisplay)), qt_(argc, argv) {
    startWatch_.reset();
    // What Qt left of them: its own options are gone. Paths are bytes here.
    for (int i = 1; i < argc; ++i) arguments_.push_back(FromPath(std::filesystem::path(argv[i])));
  }
  std::vector<String> Arguments() const override { return arguments_; }
  void SetIcon(const TIcon& icon) override { QApplication::setWindowIcon(LoadIcon(icon)); }
  void Run(native::Form& mainForm) override {
    mainForm.Show();
    QApplication::exec();
  }
  void ShowErrorBox(const String& caption, const String& message, native::Form* owner) override {
    QMessageBox box(QMessageBox::Critical, ToQt(caption), BreakingWhereTheTextPauses(ToQt(message)), QMessageBox::Ok,
                    WindowOf(owner));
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
  std::unique_ptr<StartWatch> startWatch_;  // only while qt_ starts
  QApplication qt_;
  QTranslator translator_;
  std::vector<String> arguments_;
};

}  // namespace
}  // namespace vcl::qt

namespace vcl::native {

std::unique_ptr<Application> CreateApplication(int& argc, char** argv, const String& noDisplay) {
  return std::make_unique<qt::QtApplication>(argc, argv, noDisplay);
}

}  // namespace vcl::native
