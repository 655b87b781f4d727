#pragma once
// What a backend (vcl/qt, vcl/win32) provides: the native parts of forms and
// controls, the event loop and the modal dialogs. Only vcl/ includes this.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

namespace vcl {
class TControl;
class TForm;
enum class TPanelBevel;
}  // namespace vcl

namespace vcl::native {

enum class ControlKind { Label, Edit, Button, RadioButton, GroupFrame, Panel };

struct TextExtent {
  int width, height;
};

// The events a native control reports back to its component.
struct ControlEvents {
  std::function<void()> clicked;
  // Whether typed or pasted text may replace the edit's text.
  std::function<bool(const String& proposed)> accepts;
};

class Control {
 public:
  virtual ~Control() = default;
  virtual void SetName(const String& name) = 0;
  virtual void SetBounds(int left, int top, int width, int height) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual String Text() const = 0;
  virtual void SetText(const String& text) = 0;
  // The width and height that the text takes in the control's font, in pixels at 96 DPI.
  virtual TextExtent ExtentOfText() const = 0;
  virtual bool Checked() const { return false; }
  virtual void SetChecked(bool) {}
  virtual void SetBevel(TPanelBevel) {}
  // Paints now, not when the event loop next gets to it.
  virtual void Repaint() = 0;
};

class Form {
 public:
  virtual ~Form() = default;
  virtual String Caption() const = 0;
  virtual void SetCaption(const String& caption) = 0;
  // A fixed frame that the user cannot drag to resize.
  virtual void SetFixedBorder(bool fixed) = 0;
  virtual void SetClientSize(int width, int height) = 0;
  virtual void SetPosition(int left, int top) = 0;
  virtual void SetColor(TColor color) = 0;
  virtual void SetFont(const String& family, int pixelHeight, const String& substitute) = 0;
  virtual void SetIcon(const TIcon& icon) = 0;
  virtual void Show() = 0;
  virtual void Close() = 0;
  // While `dropped` is set, files dropped from the file manager on the form or
  // any of its controls are handed to it, full paths, in the order given.
  virtual void AcceptDroppedFiles(std::function<void(const std::vector<String>& files)> dropped) = 0;
  // Controls follow each other in tab order as they are created; group frames
  // lie under the controls placed over them.
  virtual std::unique_ptr<Control> CreateControl(ControlKind kind, ControlEvents events) = 0;
};

std::unique_ptr<Form> CreateForm();

class Application {
 public:
  virtual ~Application() = default;
  virtual void SetIcon(const TIcon& icon) = 0;
  // Shows `mainForm` and runs the event loop until it closes.
  virtual void Run(Form& mainForm) = 0;
  // The error box: the message, the caption, an error icon and OK, modal to `owner`.
  virtual void ShowErrorBox(const String& caption, const String& message, Form* owner) = 0;
  // The language of the backend's own texts in dialogs and buttons.
  virtual void SetLanguage(const String& language) = 0;
  // The desktop's menu entry that starts the program, by its file name without
  // ".desktop", so that docks match the program's windows to it.
  virtual void SetDesktopEntry(const String& /*name*/) {}
  // The program's arguments after its name, those the backend takes for
  // itself removed, as paths of the system read.
  virtual std::vector<String> Arguments() const = 0;
};

// Starts the backend. Where it cannot (no display to open), `noDisplay` is
// said on standard error and the program ends with status 1.
std::unique_ptr<Application> CreateApplication(int& argc, char** argv, const String& noDisplay);

// The system's open dialog; the chosen file, or nullopt when cancelled.
std::optional<String> RunOpenDialog(const String& filter, const String& fileName, Form* owner);

}  // namespace vcl::native
