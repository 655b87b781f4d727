#pragma once
// Forms and the application object.

#include <QColor>
#include <QIcon>

#include <exception>
#include <functional>
#include <memory>

#include "vcl/Classes.h"

class QApplication;
class QWidget;

namespace vcl {

enum class TFormBorderStyle { bsSizeable, bsSingle };

// The face colour of buttons, which dialogs and tool windows wear.
QColor clBtnFace();

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  QWidget* ClientWidget() const { return window_.get(); }
  String Caption() const;
  void SetCaption(const String& caption);
  void SetBorderStyle(TFormBorderStyle style);
  // The client area, without the frame the window manager adds.
  void SetClientSize(int width, int height);
  void SetPosition(int left, int top);
  void SetColor(const QColor& color);
  // A font by family and pixel height; `substitute` stands in where the family
  // is not installed.
  void SetFont(const String& family, int pixelHeight, const String& substitute);
  void SetIcon(const QIcon& icon);
  void Show();
  void Close();

 private:
  std::unique_ptr<QWidget> window_;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
};

namespace detail {
// A base of TApplication so that Qt starts before, and ends after, its forms.
struct QtInstance {
  QtInstance(int& argc, char** argv);
  ~QtInstance();
  std::unique_ptr<QApplication> qt;
};
}  // namespace detail

class TApplication : private detail::QtInstance, public TComponent {
 public:
  // Also starts Qt; argc and argv are Qt's.
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  void Initialize();
  const String& Title() const { return title_; }
  void SetTitle(const String& title) { title_ = title; }
  void SetIcon(const QIcon& icon);

  // Creates a form owned by the application; the first one is the main form.
  template <class Form>
  void CreateForm(Form*& reference) {
    reference = new Form(this);
    if (!mainForm_) mainForm_ = reference;
  }
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and runs the event loop until it closes.
  void Run();

  // The standard error box: the message, the title as caption, an error icon, OK.
  void ShowException(const std::exception& error);

  // Test seam: when set, ShowException() calls this instead of showing the box.
  static std::function<void(const String& caption, const String& message)> ErrorBoxHook;

 private:
  String title_;
  TForm* mainForm_ = nullptr;
};

extern TApplication* Application;

}  // namespace vcl
