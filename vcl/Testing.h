#pragma once
// Drives a form as a user would, for tests that run against every backend:
// controls found by name, clicks and keys through the system's own input
// handling, and what the system shows read back from it.

#include <memory>
#include <stdexcept>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace vcl::testing {

// The control called `name` on `form`; throws when there is none of that type.
template <class Control = TControl>
Control& Find(const TForm& form, const String& name) {
  auto* control = dynamic_cast<Control*>(form.FindComponent(name));
  if (!control) throw std::invalid_argument("no such control: " + name.ToUtf8());
  return *control;
}

struct Rect {
  int left, top, width, height;
  friend bool operator==(const Rect&, const Rect&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rect& rect);

// What the system shows of a form.
struct FormLook {
  String caption;
  int left, top;  // of the frame on the screen, in pixels at 96 DPI
  int clientWidth, clientHeight;
  bool resizable;
  String fontFamily;
  int fontPixelHeight;
  String fontFace;  // the face drawn: the family or its substitute
  int iconSizes;    // how many sizes of its icon the system has to pick from
  int dpi;          // the screen's, which the layout and the font are scaled for
};

// Shows `form` and returns once the system has put it on the screen.
void ShowAndWait(TForm& form);
bool IsVisible(const TForm& form);
FormLook LookOf(const TForm& form);

// The text the control shows: its caption, or what its edit holds.
String ShownText(const TControl& control);
// Within the client area, in pixels at 96 DPI.
Rect BoundsOf(const TControl& control);
// The width the control's text takes in its font, and the width the control
// has for drawing it, both in the system's own pixels.
struct TextRoom {
  int needed, available;
};
TextRoom TextRoomOf(const TControl& control);
// The control's class as the system names it ("Button", "QPushButton").
String ClassOf(const TControl& control);
bool HasToolTip(const TControl& control);
// Whether `upper` is drawn over `lower` where they overlap.
bool IsAbove(const TControl& upper, const TControl& lower);

// A left click at the control's centre.
void Click(TControl& control);
// Focuses the control and types `text` character by character.
void Type(TControl& control, const String& text);
// Focuses the control and pastes `text` from the clipboard.
void Paste(TControl& control, const String& text);
enum class Key { Enter, KeypadEnter, Escape, Backspace, Tab };
// Focuses the control and presses and releases `key`.
void Press(TControl& control, Key key);
// Drops `files` from the file manager over the middle of `control`, as the
// system delivers such a drop: to the control, or to the window under it
// that takes drops.
void DropFiles(TControl& control, const std::vector<String>& files);
// Types `text` into whichever control of `form` has the keyboard focus, as
// the keyboard does: into none when none has it.
void TypeIntoFocus(const TForm& form, const String& text);
// The name of the control of `form` that has the keyboard focus; empty when none.
String FocusedControl(const TForm& form);
// Names of the controls that Tab visits, pressed from the first one until
// the focus comes round again.
std::vector<String> TabChain(const TForm& form);

// Records the text a control shows each time it is painted, while it lives.
class PaintLog {
 public:
  explicit PaintLog(TControl& control);
  ~PaintLog();
  PaintLog(const PaintLog&) = delete;
  PaintLog& operator=(const PaintLog&) = delete;
  const std::vector<String>& Texts() const { return texts_; }

 private:
  class Watch;
  std::vector<String> texts_;
  std::unique_ptr<Watch> watch_;
};

}  // namespace vcl::testing
