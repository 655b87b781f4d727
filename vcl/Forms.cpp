#include "vcl/Forms.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QPalette>
#include <QWidget>

namespace vcl {

TApplication* Application = nullptr;
std::function<void(const String&, const String&)> TApplication::ErrorBoxHook;

QColor clBtnFace() { return QApplication::palette().color(QPalette::Button); }

TForm::TForm(TComponent* Owner) : TComponent(Owner), window_(std::make_unique<QWidget>()) {
  window_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
}

TForm::~TForm() = default;

String TForm::Caption() const { return window_->windowTitle(); }

void TForm::SetCaption(const String& caption) { window_->setWindowTitle(caption); }

void TForm::SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }

void TForm::SetClientSize(int width, int height) {
  if (borderStyle_ == TFormBorderStyle::bsSingle) {
    window_->setFixedSize(width, height);
  } else {
    window_->resize(width, height);
  }
}

void TForm::SetPosition(int left, int top) { window_->move(left, top); }

void TForm::SetColor(const QColor& color) {
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, color);
  window_->setPalette(palette);
  window_->setAutoFillBackground(true);
}

void TForm::SetFont(const String& family, int pixelHeight, const String& substitute) {
  QFont::insertSubstitution(family, substitute);
  QFont font(family);
  font.setPixelSize(pixelHeight);
  window_->setFont(font);
}

void TForm::SetIcon(const QIcon& icon) { window_->setWindowIcon(icon); }

void TForm::Show() { window_->show(); }

void TForm::Close() { window_->close(); }

detail::QtInstance::QtInstance(int& argc, char** argv) : qt(std::make_unique<QApplication>(argc, argv)) {}

detail::QtInstance::~QtInstance() = default;

TApplication::TApplication(int& argc, char** argv) : QtInstance(argc, argv), TComponent(nullptr) { Application = this; }

TApplication::~TApplication() { Application = nullptr; }

void TApplication::Initialize() { QApplication::setQuitOnLastWindowClosed(true); }

void TApplication::SetIcon(const QIcon& icon) { QApplication::setWindowIcon(icon); }

void TApplication::Run() {
  if (!mainForm_) return;
  mainForm_->Show();
  QApplication::exec();
}

void TApplication::ShowException(const std::exception& error) {
  const String message = String::fromUtf8(error.what());
  if (ErrorBoxHook) {
    ErrorBoxHook(title_, message);
    return;
  }
  QMessageBox box(QMessageBox::Critical, title_, message, QMessageBox::Ok,
                  mainForm_ ? mainForm_->ClientWidget() : nullptr);
  box.exec();
}

}  // namespace vcl
