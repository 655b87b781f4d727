#pragma once
// Forms and the application object.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

namespace vcl {

namespace native {
class Application;
class Form;
}  // namespace native

enum class TFormBorderStyle { bsSizeable, bsSingle };

// Files dropped on a form, by their full paths as the system names them.
using TDropFilesEvent = std::function<void(TObject* Sender, const std::vector<String>& files)>;

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* Owner);
  // Destroys the controls before the window they stand on.
  ~TForm() override;

  String Caption() const;
  void SetCaption(const String& caption);
  void SetBorderStyle(TFormBorderStyle style);
  // The client area, without the frame, in pixels at 96 DPI.
  void SetClientSize(int width, int height);
  void SetPosition(int left, int top);
  void SetColor(TColor color);
  // A font by family and pixel height at 96 DPI; `substitute` stands in where
  // the family is not installed.
  void SetFont(const String& family, int pixelHeight, const String& substitute);
  void SetIcon(const TIcon& icon);
  void Show();
  void Close();
  // Files dropped from the system's file manager anywhere on the form, over
  // its controls too. The form takes drops only while a handler is set;
  // exceptions that escape it go to Application->ShowException.
  void SetOnDropFiles(TDropFilesEvent handler);
  native::Form& Native() const { return *native_; }

 private:
  std::unique_ptr<native::Form> native_;
};

class TApplication : public TComponent {
 public:
  // Also starts the backend; argc and argv are its own. Where there is no
  // display to open a window on, `noDisplay` is said on standard error and
  // the program ends with status 1.
  TApplication(int& argc, char** argv, const String& noDisplay = String());
  // Destroys the forms before the backend ends.
  ~TApplication() override;

  void Initialize() {}
  const String& Title() const { return title_; }
  void SetTitle(const String& title) { title_ = title; }
  void SetIcon(const TIcon& icon);
  // The language of the system's own texts in dialogs and buttons, as an ISO 639
  // code ("ja"); where the system has no texts in it, they stay as they are.
  void SetLanguage(const String& language);
  // The desktop entry that starts the program ("org.example.App" for
  // org.example.App.desktop), where the system's docks match windows to one.
  void SetDesktopEntry(const String& name);

  // Creates a form owned by the application; the first one is the main form.
  template <class Form>
  void CreateForm(Form*& reference) {
    reference = new Form(this);
    if (!mainForm_) mainForm_ = reference;
  }
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and runs the event loop until it closes.
  void Run();

  // The program's arguments, as the VCL's ParamCount and ParamStr give them:
  // ParamStr(1) is the first after the program's name; those the window
  // system takes for itself are not among them. On Windows they are read as
  // Unicode, whatever the ANSI code page.
  int ParamCount() const;
  String ParamStr(int index) const;

  // The standard error box: the message, the title as caption, an error icon, OK.
  void ShowException(const std::exception& error);

  // Test seam: when set, ShowException() calls this instead of showing the box.
  static std::function<void(const String& caption, const String& message)> ErrorBoxHook;

 private:
  // Read from the system once, when first asked for.
  const std::vector<String>& Arguments() const;

  std::unique_ptr<native::Application> native_;
  mutable std::optional<std::vector<String>> arguments_;
  String title_;
  TForm* mainForm_ = nullptr;
};

extern TApplication* Application;

}  // namespace vcl
