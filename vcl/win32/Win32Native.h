#pragma once
// The Win32 backend's native parts, shared by its sources and its test driver.

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "vcl/Native.h"

namespace vcl::win32 {

// A function of a system library that the program does not need at start, or
// that older Windows lack, from the library loaded when first asked for;
// nullptr if it cannot be.
template <class Function>
Function SystemFunction(const wchar_t* library, const char* name) {
  const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const FARPROC found = module ? GetProcAddress(module, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// Design values are pixels at 96 DPI; the system's DPI scales them.
int ScreenDpi();
// The DPI of the screen the window is on (Windows 10 and later give each
// screen its own); the system's where Windows knows one only.
int WindowDpi(HWND window);
inline int Scale(int designPixels, int dpi) { return MulDiv(designPixels, dpi, 96); }
inline int Unscale(int pixels, int dpi) { return MulDiv(pixels, 96, dpi); }

String TextOf(HWND window);
// A text as the system's wide-character calls take it, valid while `text` lives.
inline const wchar_t* Wide(const String& text) { return reinterpret_cast<const wchar_t*>(text.Utf16().c_str()); }

class Win32Form;

// Where a control stands on its form, in the form's pixels.
struct Bounds {
  int left, top, width, height;
};

// One child window on a form, owned here: it goes before the form's window
// does. The window is made once, at its bounds and with its text, when the
// next control is made or the form shows, or earlier where it is needed: a
// label that sizes itself to its caption is not placed twice.
class Win32Control : public native::Control {
 public:
  Win32Control(Win32Form& form, native::ControlKind kind, native::ControlEvents events);
  ~Win32Control() override;
  Win32Control(const Win32Control&) = delete;
  Win32Control& operator=(const Win32Control&) = delete;
  HWND Handle() const;
  native::ControlKind Kind() const { return kind_; }
  int Dpi() const { return dpi_; }
  const String& Name() const { return name_; }
  const native::ControlEvents& Events() const { return events_; }
  // The control a child window of one of our forms stands for, or nullptr.
  static Win32Control* Of(HWND window);

  void SetName(const String& name) override { name_ = name; }
  void SetBounds(int left, int top, int width, int height) override;
  bool Enabled() const override { return IsWindowEnabled(Handle()) != FALSE; }
  void SetEnabled(bool enabled) override { EnableWindow(Handle(), enabled); }
  String Text() const override { return window_ ? TextOf(window_) : text_; }
  void SetText(const String& text) override;
  native::TextExtent ExtentOfText() const override;
  bool Checked() const override;
  void SetChecked(bool checked) override;
  void SetBevel(TPanelBevel bevel) override;
  void Repaint() override;
  // Places the control again at its bounds, scaled for `dpi`.
  void SetDpi(int dpi);

 private:
  void MakeWindow() const;
  // Its designed bounds, scaled.
  Bounds Scaled() const;

  Win32Form& form_;
  mutable HWND window_ = nullptr;
  native::ControlKind kind_;
  mutable int dpi_;    // the form's, once the window is made
  Bounds designed_{};  // as designed, at 96 DPI
  // The bevel's extended style, kept until the window is made.
  DWORD bevelStyle_ = 0;
  // The text, kept until the window is made.
  mutable String text_;
  String name_;
  native::ControlEvents events_;
};

class Win32Form : public native::Form {
 public:
  Win32Form();
  ~Win32Form() override;
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;
  // The window, in its place: what the form was told of its size and
  // position before is applied once, when it shows or is first asked for.
  HWND Handle() const {
    Place();
    return window_;
  }
  int Dpi() const { return dpi_; }
  HFONT Font() const { return font_; }
  // The family asked for, which the face drawn may stand in for.
  const String& FontFamily() const { return fontFamily_; }
  // Called when the user or the program closes the form.
  std::function<void()> onClose;
  static Win32Form* Of(HWND window);

  String Caption() const override { return TextOf(window_); }
  void SetCaption(const String& caption) override;
  void SetFixedBorder(bool fixed) override;
  void SetClientSize(int width, int height) override;
  void SetPosition(int left, int top) override;
  void SetColor(TColor color) override;
  void SetFont(const String& family, int pixelHeight, const String& substitute) override;
  void SetIcon(const TIcon& icon) override;
  void Show() override;
  void Close() override;
  void AcceptDroppedFiles(std::function<void(const std::vector<String>& files)> dropped) override;
  std::unique_ptr<native::Control> CreateControl(native::ControlKind kind, native::ControlEvents events) override;
  // The window of `control`, in its place in the tab order, at `bounds`, with `text`.
  HWND MakeChildWindow(const Win32Control& control, const Bounds& bounds, DWORD bevelStyle, const String& text);
  // Said by a control that goes before its window was made.
  void Forget(const Win32Control& control);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The frame's size that holds the client area at `dpi`.
  SIZE FrameSize(int dpi) const;
  void Resize();
  // Applies the size and position set since the last time, in one move.
  void Place() const;
  void RestoreFocus();
  // Moved to a screen of another scale: the font and every control anew at it.
  void ChangeDpi(int dpi);
  // Sizes the frame so that the client area is the designed one at the DPI.
  void FitClientArea();
  void ApplyFont();

  HWND window_;
  int dpi_;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  POINT position_{};  // as designed, at 96 DPI
  mutable bool sizeChanged_ = false;
  mutable bool moved_ = false;
  // Placed once: from then on, each change applies at once.
  mutable bool placed_ = false;
  COLORREF color_;
  HBRUSH brush_ = nullptr;
  HFONT font_ = nullptr;
  String fontFamily_;
  String fontFace_;  // the family or its substitute: the one installed
  int fontPixelHeight_ = 0;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  // The last control that is not a group frame: the next one follows it.
  HWND lastInTabOrder_ = nullptr;
  // The last control made, while its window is not: the next one's window follows it.
  const Win32Control* unplaced_ = nullptr;
  // The control that had the focus when the form was last active.
  HWND focused_ = nullptr;
  int nextId_ = 100;
  std::function<void(const std::vector<String>&)> dropped_;
};

// The size `text` takes in the window's font, in the window's pixels.
SIZE TextSizeIn(HWND window, const String& text);
// The same in `font` (the system's where null), on `window` (null: the screen).
SIZE TextSizeIn(HWND window, HFONT font, const String& text);

// Dispatches the messages waiting now as the event loop does, and returns.
void ProcessMessages();

// An icon of the program's resources at the system's size for `metric`
// (SM_CXICON, SM_CXSMICON), or nullptr.
HICON LoadProgramIcon(const TIcon& icon, int metric);

}  // namespace vcl::win32
