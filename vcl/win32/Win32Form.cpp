// windows.h first: the other system headers build on it.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "vcl/ExtCtrls.h"
#include "vcl/win32/Win32Native.h"

namespace vcl::win32 {
namespace {

constexpr wchar_t kFormClass[] = L"KorvelForm";
constexpr UINT_PTR kEditSubclass = 1;
// Sent to windows that are aware of each screen's DPI (Windows 8.1, 10 1703).
constexpr UINT kDpiChanged = 0x02E0;
constexpr UINT kGetDpiScaledSize = 0x02E4;

COLORREF ColorOf(TColor color) {
  const auto value = static_cast<std::uint32_t>(color);
  // A system colour carries its GetSysColor index in the low byte: 0x0F there asks for index 15,
  // COLOR_BTNFACE. Other values are taken as a COLORREF unchanged.
  return IsSystemColor(color) ? GetSysColor(static_cast<int>(value & 0xFF)) : static_cast<COLORREF>(value);
}

DWORD FormStyle(bool fixed) {
  // A single border cannot be dragged to resize; the buttons stay as designed.
  return fixed ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX : WS_OVERLAPPEDWINDOW;
}

bool FontFamilyInstalled(const String& family) {
  LOGFONTW wanted{};
  // DEFAULT_CHARSET matches the family in whatever character sets it has. The copy below cuts the
  // name to the 31 characters that lfFaceName holds beside its terminator.
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, Wide(family), LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(
      screen, &wanted,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
        *reinterpret_cast<bool*>(found) = true;
        // Zero stops the enumeration, as one match is enough. If nothing matches, the callback
        // does not run and `found` stays false.
        return 0;
      },
      reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// The text the edit would hold if `typed` replaced its selection.
String WithSelectionReplaced(HWND edit, const std::u16string& typed) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  std::u16string text = TextOf(edit).Utf16();
  // Both ends are kept inside the text and in order, because replace throws when the start lies
  // beyond the end of the string. With "abcd", a selection from 1 to 3 and "X" typed, the result
  // is "aXd"; with no selection the text is inserted at the caret.
  start = std::min<DWORD>(start, text.size());
  end = std::clamp<DWORD>(end, start, text.size());
  return text.replace(start, end - start, typed);
}

// Gives an empty string when the clipboard cannot be opened or holds no Unicode text. The data
// handle stays the clipboard's property, so the text is copied while locked and the handle is
// unlocked but not freed.
std::u16string ClipboardText(HWND owner) {
  std::u16string text;
  if (!OpenClipboard(owner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const char16_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// A single-line edit takes what is pasted up to its first line break.
std::u16string FirstLine(const std::u16string& text) { return text.substr(0, text.find_first_of(u"\r\n")); }

// Refuses typed and pasted text that the edit's component does not accept;
// the system's own limit counts UTF-16 units, not what the component counts.
// A paste puts in its first line itself, as the system's own edit would not
// everywhere.
LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  const Win32Control* control = Win32Control::Of(edit);
  std::u16string typed;
  if (message == WM_CHAR && wParam >= 0x20 && wParam != 0x7F) typed = std::u16string(1, static_cast<char16_t>(wParam));
  if (message == WM_PASTE) typed = FirstLine(ClipboardText(edit));
  if (control && control->Events().accepts && !typed.empty()) {
    bool accepted = false;
    try {
      accepted = control->Events().accepts(WithSelectionReplaced(edit, typed));
    } catch (...) {  // no exception may cross the system's frames
    }
    if (!accepted) {
      MessageBeep(MB_OK);
      return 0;
    }
  }
  if (message == WM_PASTE) {
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(typed.c_str()));
    return 0;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

struct NativeClass {
  const wchar_t* name;
  DWORD style;
  DWORD exStyle;
};

NativeClass ClassFor(native::ControlKind kind) {
  // WS_CLIPSIBLINGS keeps a control from painting over siblings that lie above it, which matters
  // for group frames, as other controls are placed on them.
  constexpr DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  switch (kind) {
    case native::ControlKind::Label:
      // One line, as designed: a caption wider than its label is cut, not wrapped.
      return {L"STATIC", child | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0};
    case native::ControlKind::Edit:
      return {L"EDIT", child | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case native::ControlKind::Button:
      return {L"BUTTON", child | WS_TABSTOP | BS_PUSHBUTTON, 0};
    case native::ControlKind::RadioButton:
      return {L"BUTTON", child | WS_TABSTOP | BS_AUTORADIOBUTTON, 0};
    case native::ControlKind::GroupFrame:
      // No WS_TABSTOP: a frame is not something Tab should stop at.
      return {L"BUTTON", child | BS_GROUPBOX, 0};
    case native::ControlKind::Panel:
      // SS_CENTERIMAGE centres the single line of text vertically, and SS_NOPREFIX shows an
      // ampersand as it is instead of underlining the next letter.
      return {L"STATIC", child | SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, 0};
  }
  return {L"STATIC", child, 0};
}

// The files of a drop from the file manager, full paths in its order; the
// drop is let go of. shell32, which reads drops, is loaded at the first one.
std::vector<String> TakeDroppedFiles(HDROP drop) {
  static const auto query = SystemFunction<decltype(&::DragQueryFileW)>(L"shell32.dll", "DragQueryFileW");
  static const auto finish = SystemFunction<decltype(&::DragFinish)>(L"shell32.dll", "DragFinish");
  std::vector<String> files;
  if (!query || !finish) return files;
  const UINT count = query(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT index = 0; index < count; ++index) {
    std::u16string path(query(drop, index, nullptr, 0) + 1, u'\0');
    path.resize(query(drop, index, reinterpret_cast<wchar_t*>(path.data()), static_cast<UINT>(path.size())));
    if (!path.empty()) files.emplace_back(std::move(path));
  }
  finish(drop);
  return files;
}

void SetWindowFont(HWND window, HFONT font) { SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

}  // namespace

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Falls back to 96, at which Scale leaves design pixels unchanged; the value is also a divisor
  // in ExtentOfText and must not be zero.
  return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND window) {
  // user32 is loaded already; older Windows lack the function.
  static const auto dpiForWindow = SystemFunction<UINT(WINAPI*)(HWND)>(L"user32.dll", "GetDpiForWindow");
  const UINT dpi = dpiForWindow && window ? dpiForWindow(window) : 0;
  return dpi > 0 ? static_cast<int>(dpi) : ScreenDpi();
}

String TextOf(HWND window) {
  // One unit more than the length, for the terminator that GetWindowTextW writes. It returns the
  // count without it, and the resize trims to that: "abc" takes a buffer of 4 and ends at 3.
  std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size()))));
  return text;
}

// The icon is loaded without LR_SHARED, so the caller owns it and must call DestroyIcon, as
// SetIcon and the form's destructor do.
HICON LoadProgramIcon(const TIcon& icon, int metric) {
  const int size = GetSystemMetrics(metric);
  return static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), Wide(icon.ResourceName()), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

Win32Control::Win32Control(Win32Form& form, native::ControlKind kind, native::ControlEvents events)
    : form_(form), kind_(kind), dpi_(form.Dpi()), events_(std::move(events)) {}

Win32Control::~Win32Control() {
  if (!window_) {
    form_.Forget(*this);
    return;
  }
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

HWND Win32Control::Handle() const {
  if (!window_) MakeWindow();
  return window_;
}

void Win32Control::MakeWindow() const {
  dpi_ = form_.Dpi();
  window_ = form_.MakeChildWindow(*this, Scaled(), bevelStyle_, text_);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (events_.accepts) {
    SetWindowSubclass(window_, EditProc, kEditSubclass, 0);
    // As after typing, the caret stands after the text.
    if (!text_.IsEmpty()) SendMessageW(window_, EM_SETSEL, text_.Length(), text_.Length());
  }
  text_ = String();
}

Win32Control* Win32Control::Of(HWND window) {
  return window ? reinterpret_cast<Win32Control*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

Bounds Win32Control::Scaled() const {
  return {Scale(designed_.left, dpi_), Scale(designed_.top, dpi_), Scale(designed_.width, dpi_),
          Scale(designed_.height, dpi_)};
}

void Win32Control::SetBounds(int left, int top, int width, int height) {
  designed_ = {left, top, width, height};
  SetDpi(dpi_);
}

// A window not made yet is made at its bounds later.
void Win32Control::SetDpi(int dpi) {
  dpi_ = dpi;
  if (!window_) return;
  const Bounds bounds = Scaled();
  SetWindowPos(window_, nullptr, bounds.left, bounds.top, bounds.width, bounds.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Control::SetText(const String& text) {
  if (!window_) {
    text_ = text;
    return;
  }
  SetWindowTextW(window_, Wide(text));
  if (events_.accepts) SendMessageW(window_, EM_SETSEL, text.Length(), text.Length());
}

SIZE TextSizeIn(HWND window, const String& text) {
  return TextSizeIn(window, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), text);
}

SIZE TextSizeIn(HWND window, HFONT font, const String& text) {
  SIZE size{0, 0};
  HDC dc = GetDC(window);
  const HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  const std::u16string& wide = text.Utf16();
  if (wide.empty()) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    size.cy = metrics.tmHeight;
  } else {
    GetTextExtentPoint32W(dc, Wide(text), static_cast<int>(wide.size()), &size);
  }
  if (previous) SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return size;
}

// Rounded up, so that the scaled size again holds the whole text. A window
// not made yet will have the form's font.
native::TextExtent Win32Control::ExtentOfText() const {
  const SIZE size = window_ ? TextSizeIn(window_, Text()) : TextSizeIn(nullptr, form_.Font(), text_);
  const int dpi = window_ ? dpi_ : form_.Dpi();
  const auto unscaledUp = [dpi](LONG pixels) { return static_cast<int>((pixels * 96 + dpi - 1) / dpi); };
  return {unscaledUp(size.cx), unscaledUp(size.cy)};
}

bool Win32Control::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Win32Control::SetChecked(bool checked) {
  HWND window = Handle();
  if (!checked) {
    SendMessageW(window, BM_SETCHECK, BST_UNCHECKED, 0);
    return;
  }
  // As a click does: the other radio buttons of the group go out.
  for (HWND at = window;;) {
    at = GetNextDlgGroupItem(GetParent(window), at, FALSE);
    if (!at || at == window) break;
    const Win32Control* other = Of(at);
    if (other && other->Kind() == native::ControlKind::RadioButton) SendMessageW(at, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  SendMessageW(window, BM_SETCHECK, BST_CHECKED, 0);
}

void Win32Control::SetBevel(TPanelBevel bevel) {
  bevelStyle_ = bevel == TPanelBevel::bvLowered  ? WS_EX_STATICEDGE
                : bevel == TPanelBevel::bvRaised ? WS_EX_DLGMODALFRAME
                                                 : 0;
  if (!window_) return;
  const LONG_PTR exStyle = GetWindowLongPtrW(window_, GWL_EXSTYLE) & ~(WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME);
  SetWindowLongPtrW(window_, GWL_EXSTYLE, exStyle | bevelStyle_);
  SetWindowPos(window_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Win32Control::Repaint() {
  RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

Win32Form::Win32Form() : window_(nullptr), dpi_(ScreenDpi()), color_(GetSysColor(COLOR_BTNFACE)) {
  static const ATOM registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kFormClass;
    return RegisterClassExW(&windowClass);
  }();
  if (!registered) throw std::runtime_error("cannot register the form's window class");
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, L"", FormStyle(false), CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!window_) throw std::runtime_error("cannot create the form's window");
  dpi_ = WindowDpi(window_);
}

Win32Form::~Win32Form() {
  // Detached first, so that the messages sent during destruction go to DefWindowProcW and not to
  // this object. The brush, font and icons are freed only after the window that uses them is gone.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(brush_), static_cast<HGDIOBJ>(font_)}) {
    if (object) DeleteObject(object);
  }
  for (HICON icon : {bigIcon_, smallIcon_}) {
    if (icon) DestroyIcon(icon);
  }
}

Win32Form* Win32Form::Of(HWND window) {
  return window ? reinterpret_cast<Win32Form*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

LRESULT CALLBACK Win32Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<Win32Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    // CreateWindowExW has not returned yet, but Handle already needs window_ for the messages that
    // follow during creation. Messages that come before WM_NCCREATE find no form and get the
    // default handling.
    form->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  if (Win32Form* form = Of(window)) return form->Handle(message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32Form::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      // Only clicks on our buttons: IDOK and IDCANCEL, which Enter and Esc
      // would send, belong to no control.
      const Win32Control* control = Win32Control::Of(reinterpret_cast<HWND>(lParam));
      if (control && HIWORD(wParam) == BN_CLICKED && control->Events().clicked) control->Events().clicked();
      return 0;
    }
    case WM_NEXTDLGCTL: {
      // What Tab asks for: the next or previous tab stop, its text selected.
      HWND next = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(window_, GetFocus(), wParam != 0);
      if (!next) return 0;
      SetFocus(next);
      if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
      return 0;
    }
    // As a dialog does: the focus goes where it was when the form was last
    // active (before a modal dialog, say), at first to the first tab stop.
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (HWND focus = GetFocus(); focus && IsChild(window_, focus)) focused_ = focus;
      } else if (!HIWORD(wParam)) {
        RestoreFocus();
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (brush_) {
        SetBkColor(reinterpret_cast<HDC>(wParam), color_);
        return reinterpret_cast<LRESULT>(brush_);
      }
      break;
    case WM_ERASEBKGND:
      if (brush_) {
        RECT client;
        GetClientRect(window_, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush_);
        return 1;
      }
      break;
    // The file manager sends a drop over any of the controls here, to the
    // window that takes files.
    case WM_DROPFILES: {
      const std::vector<String> files = TakeDroppedFiles(reinterpret_cast<HDROP>(wParam));
      if (dropped_ && !files.empty()) dropped_(files);
      return 0;
    }
    // Before a move to a screen of another scale: the frame that holds the
    // client area there, not the old frame scaled, which rounding would
    // make a pixel too small or too large.
    case kGetDpiScaledSize: {
      *reinterpret_cast<SIZE*>(lParam) = FrameSize(static_cast<int>(LOWORD(wParam)));
      return TRUE;
    }
    // Moved: laid out and drawn anew at the screen's scale, where the system
    // puts it. Where its frame's parts keep another scale than the one
    // suggested for (Wine's do), the frame then grows or shrinks to hold the
    // client area.
    case kDpiChanged: {
      ChangeDpi(static_cast<int>(LOWORD(wParam)));
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      FitClientArea();
      return 0;
    }
    case WM_CLOSE:
      ShowWindow(window_, SW_HIDE);
      if (onClose) onClose();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32Form::RestoreFocus() {
  // The remembered control may since have been destroyed, disabled or hidden; the first tab stop
  // then takes its place. A form without tab stops leaves focused_ null and the focus where it is.
  if (!focused_ || !IsChild(window_, focused_) || !IsWindowEnabled(focused_) || !IsWindowVisible(focused_)) {
    focused_ = GetNextDlgTabItem(window_, nullptr, FALSE);
  }
  if (focused_) SetFocus(focused_);
}

void Win32Form::SetCaption(const String& caption) { SetWindowTextW(window_, Wide(caption)); }

void Win32Form::SetFixedBorder(bool fixed) {
  // The whole style word is replaced, so WS_VISIBLE is carried over; without it a form already
  // shown would be marked hidden. Resize then fits the new border around the same client area.
  SetWindowLongPtrW(window_, GWL_STYLE, FormStyle(fixed) | (GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE));
  Resize();
}

void Win32Form::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  Resize();
}

void Win32Form::Place() const {
  if (placed_ && !sizeChanged_ && !moved_) return;
  const SIZE frame = FrameSize(dpi_);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  flags |= sizeChanged_ ? SWP_FRAMECHANGED : SWP_NOSIZE;
  if (!moved_) flags |= SWP_NOMOVE;
  placed_ = true;
  if (sizeChanged_ || moved_) {
    SetWindowPos(window_, nullptr, Scale(position_.x, dpi_), Scale(position_.y, dpi_), frame.cx, frame.cy, flags);
  }
  sizeChanged_ = moved_ = false;
}

// The frame's own parts (caption, borders) at that DPI too, where Windows
// can say them for another DPI than the system's.
SIZE Win32Form::FrameSize(int dpi) const {
  static const auto adjustForDpi =
      SystemFunction<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT frame{0, 0, Scale(clientWidth_, dpi), Scale(clientHeight_, dpi)};
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  }
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void Win32Form::Resize() {
  sizeChanged_ = true;
  if (placed_) Place();
}

void Win32Form::FitClientArea() {
  RECT frame;
  RECT client;
  GetWindowRect(window_, &frame);
  GetClientRect(window_, &client);
  const int width = frame.right - frame.left + Scale(clientWidth_, dpi_) - client.right;
  const int height = frame.bottom - frame.top + Scale(clientHeight_, dpi_) - client.bottom;
  if (width == frame.right - frame.left && height == frame.bottom - frame.top) return;
  SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Form::ChangeDpi(int dpi) {
  if (dpi <= 0 || dpi == dpi_) return;
  dpi_ = dpi;
  ApplyFont();
  for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (Win32Control* control = Win32Control::Of(child)) control->SetDpi(dpi);
  }
}

void Win32Form::SetPosition(int left, int top) {
  position_ = {left, top};
  moved_ = true;
  if (placed_) Place();
}

void Win32Form::SetColor(TColor color) {
  color_ = ColorOf(color);
  // The class's own brush paints the form until the first call here. From then on brush_ serves
  // the form's background and that of its static and button controls.
  if (brush_) DeleteObject(brush_);
  brush_ = CreateSolidBrush(color_);
  InvalidateRect(window_, nullptr, TRUE);
}

void Win32Form::SetFont(const String& family, int pixelHeight, const String& substitute) {
  fontFace_ = FontFamilyInstalled(family) || !FontFamilyInstalled(substitute) ? family : substitute;
  fontPixelHeight_ = pixelHeight;
  fontFamily_ = family;
  ApplyFont();
}

void Win32Form::ApplyFont() {
  if (fontFace_.IsEmpty()) return;
  HFONT font = CreateFontW(-Scale(fontPixelHeight_, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           Wide(fontFace_));
  if (!font) return;
  for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    SetWindowFont(child, font);
  }
  if (font_) DeleteObject(font_);
  font_ = font;
}

void Win32Form::SetIcon(const TIcon& icon) {
  for (auto [metric, kind, held] :
       {std::tuple{SM_CXICON, ICON_BIG, &bigIcon_}, {SM_CXSMICON, ICON_SMALL, &smallIcon_}}) {
    HICON loaded = LoadProgramIcon(icon, metric);
    // If a size cannot be loaded, the icon already set for it stays.
    if (!loaded) continue;
    // The window takes the new icon before the old one is destroyed, so it does not hold a dead
    // handle.
    SendMessageW(window_, WM_SETICON, kind, reinterpret_cast<LPARAM>(loaded));
    if (*held) DestroyIcon(*held);
    *held = loaded;
  }
}

void Win32Form::Show() {
  // A control never placed shows at no size, but is there to be tabbed to.
  if (unplaced_) unplaced_->Handle();
  Place();
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

// Goes through the same WM_CLOSE path as the user's close button, so onClose runs here too, before
// the call returns.
void Win32Form::Close() { SendMessageW(window_, WM_CLOSE, 0, 0); }

void Win32Form::AcceptDroppedFiles(std::function<void(const std::vector<String>& files)> dropped) {
  dropped_ = std::move(dropped);
  // As DragAcceptFiles does, without loading shell32 at start for it.
  const LONG_PTR exStyle = GetWindowLongPtrW(window_, GWL_EXSTYLE) & ~LONG_PTR{WS_EX_ACCEPTFILES};
  SetWindowLongPtrW(window_, GWL_EXSTYLE, dropped_ ? exStyle | WS_EX_ACCEPTFILES : exStyle);
}

// Controls follow each other in the stacking order, which is the tab order;
// a group frame goes to the bottom, under the controls placed over it. A
// control that is not a radio button after a radio button starts a new group.
// Windows are made in the order of their controls: the window of a control
// not placed before the next one is made comes first.
std::unique_ptr<native::Control> Win32Form::CreateControl(native::ControlKind kind, native::ControlEvents events) {
  if (unplaced_) unplaced_->Handle();
  auto control = std::make_unique<Win32Control>(*this, kind, std::move(events));
  unplaced_ = control.get();
  return control;
}

void Win32Form::Forget(const Win32Control& control) {
  if (unplaced_ == &control) unplaced_ = nullptr;
}

HWND Win32Form::MakeChildWindow(const Win32Control& control, const Bounds& bounds, DWORD bevelStyle,
                                const String& text) {
  Forget(control);
  const native::ControlKind kind = control.Kind();
  NativeClass nativeClass = ClassFor(kind);
  const bool radio = kind == native::ControlKind::RadioButton;
  const Win32Control* previous = Win32Control::Of(lastInTabOrder_);
  const bool afterRadio = previous && previous->Kind() == native::ControlKind::RadioButton;
  if (!radio || !afterRadio) nativeClass.style |= WS_GROUP;
  HWND window =
      CreateWindowExW(nativeClass.exStyle | bevelStyle, nativeClass.name, Wide(text), nativeClass.style, bounds.left,
                      bounds.top, bounds.width, bounds.height, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)), GetModuleHandleW(nullptr), nullptr);
  if (!window) throw std::runtime_error("cannot create a control's window");
  if (font_) SetWindowFont(window, font_);
  // Moved in the stacking order only where the system did not put it already.
  if (kind == native::ControlKind::GroupFrame) {
    if (GetWindow(window, GW_HWNDNEXT)) {
      SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  } else {
    if (GetWindow(window, GW_HWNDPREV) != lastInTabOrder_) {
      SetWindowPos(window, lastInTabOrder_ ? lastInTabOrder_ : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    lastInTabOrder_ = window;
  }
  return window;
}

}  // namespace vcl::win32

namespace vcl::native {
std::unique_ptr<Form> CreateForm() { return std::make_unique<win32::Win32Form>(); }
}  // namespace vcl::native
