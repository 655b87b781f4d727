// windows.h first: the other system headers build on it.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <set>

#include "vcl/Testing.h"
#include "vcl/win32/Win32Native.h"
#include "vcl/win32/Win32Testing.h"

namespace vcl::testing {
namespace {

using win32::Win32Control;
using win32::Win32Form;

const Win32Control& NativeOf(const TControl& control) { return static_cast<const Win32Control&>(control.Native()); }
HWND HandleOf(const TControl& control) { return NativeOf(control).Handle(); }
const Win32Form& NativeOf(const TForm& form) { return static_cast<const Win32Form&>(form.Native()); }

// The sizes of the window's big and small icon that differ.
int IconSizesOf(HWND window) {
  // Keeping widths in a set makes equal sizes count once: icons 32 and 16 wide give 2, two icons
  // 32 wide give 1, and a window with neither icon gives 0.
  std::set<LONG> widths;
  for (WPARAM kind : {ICON_BIG, ICON_SMALL}) {
    auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, kind, 0));
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) continue;
    BITMAP mask{};
    GetObjectW(info.hbmMask, sizeof mask, &mask);
    widths.insert(mask.bmWidth);
    // GetIconInfo makes both bitmaps anew for the caller, so they are deleted here, while the icon
    // stays with the window. A monochrome icon has no colour bitmap.
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
  }
  return static_cast<int>(widths.size());
}

// Both Enter keys share one code; what tells them apart is the extended flag that Press passes on
// to PressKey. A key not listed gives 0.
UINT VirtualKey(Key key) {
  switch (key) {
    case Key::Enter:
    case Key::KeypadEnter:
      return VK_RETURN;
    case Key::Escape:
      return VK_ESCAPE;
    case Key::Backspace:
      return VK_BACK;
    case Key::Tab:
      return VK_TAB;
  }
  return 0;
}

// Puts the focus on `window` as the user's click or Tab would, the form active.
void Focus(HWND window) {
  SetForegroundWindow(GetAncestor(window, GA_ROOT));
  SetFocus(window);
  // Handling the messages here lets the change of focus take effect before the caller posts keys.
  win32::ProcessMessages();
}

String ShownClass(HWND window) {
  // Room for 63 characters and the terminator; a longer class name is cut off.
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return String(reinterpret_cast<const char16_t*>(name));
}

// Sends a key press and release through the event loop, as the keyboard does.
// With `control`, Ctrl is held down meanwhile.
void PressKey(HWND window, UINT virtualKey, bool extended, bool control = false) {
  // The low 16 bits hold the repeat count and bits 16 to 23 the scan code, so Tab, with scan code
  // 0x0F, gives 0x000F0001. Bit 24 marks an extended key.
  LPARAM flags = 1 | static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
  if (extended) flags |= 1 << 24;
  BYTE keys[256] = {};
  // Posted key messages do not change the thread's key table, so Ctrl is marked as held by hand;
  // 0x80 is the bit for "down". The table must stay so until ProcessMessages has handled both
  // messages, and only then is Ctrl put back.
  GetKeyboardState(keys);
  const BYTE ctrlBefore = keys[VK_CONTROL];
  if (control) keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(window, WM_KEYDOWN, virtualKey, flags);
  // Bits 30 and 31 say that the key was down before and is now being released.
  PostMessageW(window, WM_KEYUP, virtualKey, flags | 3u << 30);
  win32::ProcessMessages();
  keys[VK_CONTROL] = ctrlBefore;
  SetKeyboardState(keys);
}

}  // namespace

void ShowAndWait(TForm& form) {
  form.Show();
  win32::ProcessMessages();
  if (!IsWindowVisible(NativeOf(form).Handle())) throw std::runtime_error("the form did not show");
}

bool IsVisible(const TForm& form) { return IsWindowVisible(NativeOf(form).Handle()) != FALSE; }

FormLook LookOf(const TForm& form) {
  const Win32Form& native = NativeOf(form);
  HWND window = native.Handle();
  const int dpi = native.Dpi();
  RECT frame;
  RECT client;
  GetWindowRect(window, &frame);
  GetClientRect(window, &client);
  LOGFONTW font{};
  GetObjectW(native.Font(), sizeof font, &font);
  wchar_t face[LF_FACESIZE] = {};
  HDC screen = GetDC(window);
  // GetTextFaceW names the font that Windows really picked for this device context, which may
  // differ from the family asked for. The old font goes back in before the context is released.
  HGDIOBJ previous = SelectObject(screen, native.Font());
  GetTextFaceW(screen, LF_FACESIZE, face);
  SelectObject(screen, previous);
  ReleaseDC(window, screen);
  const auto style = GetWindowLongPtrW(window, GWL_STYLE);
  // The client rectangle starts at 0,0, so its right and bottom are the width and height. A
  // negative lfHeight is the character height without internal leading: -18 means 18 pixels, hence
  // the sign change.
  return {win32::TextOf(window),
          win32::Unscale(frame.left, dpi),
          win32::Unscale(frame.top, dpi),
          win32::Unscale(client.right, dpi),
          win32::Unscale(client.bottom, dpi),
          (style & WS_THICKFRAME) != 0,
          native.FontFamily(),
          win32::Unscale(-font.lfHeight, dpi),
          String(reinterpret_cast<const char16_t*>(face)),
          IconSizesOf(window),
          dpi};
}

TextRoom TextRoomOf(const TControl& control) {
  HWND window = HandleOf(control);
  RECT client;
  GetClientRect(window, &client);
  return {static_cast<int>(win32::TextSizeIn(window, control.Native().Text()).cx),
          static_cast<int>(client.right - client.left)};
}

Rect BoundsOf(const TControl& control) {
  HWND window = HandleOf(control);
  RECT bounds;
  GetWindowRect(window, &bounds);
  // Two points are mapped at once, the rectangle's corners, from the screen to the parent's client
  // area: a left edge at 110 becomes 10 when that area starts at 100.
  MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&bounds), 2);
  const int dpi = NativeOf(control).Dpi();
  return {win32::Unscale(bounds.left, dpi), win32::Unscale(bounds.top, dpi),
          win32::Unscale(bounds.right - bounds.left, dpi), win32::Unscale(bounds.bottom - bounds.top, dpi)};
}

String ClassOf(const TControl& control) { return ShownClass(HandleOf(control)); }

namespace {

bool HasToolFor(HWND toolTip, HWND window) {
  const LRESULT count = SendMessageW(toolTip, TTM_GETTOOLCOUNT, 0, 0);
  for (LRESULT index = 0; index < count; ++index) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    if (SendMessageW(toolTip, TTM_ENUMTOOLSW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tool)) == 0) {
      continue;
    }
    const bool idIsWindow = (tool.uFlags & TTF_IDISHWND) != 0;
    // A tool may name the control in either of two ways: as its owner window, or as its id when
    // TTF_IDISHWND is set, where hwnd is usually the parent.
    if (tool.hwnd == window || (idIsWindow && reinterpret_cast<HWND>(tool.uId) == window)) return true;
  }
  return false;
}

struct ToolTipSearch {
  HWND window;
  bool found;
};

BOOL CALLBACK FindToolTipFor(HWND at, LPARAM param) {
  auto& search = *reinterpret_cast<ToolTipSearch*>(param);
  wchar_t name[64] = {};
  GetClassNameW(at, name, 64);
  search.found = std::wcscmp(name, TOOLTIPS_CLASSW) == 0 && HasToolFor(at, search.window);
  // Returning FALSE ends the enumeration. Going on after a hit would let the next window overwrite
  // `found`.
  return search.found ? FALSE : TRUE;
}

}  // namespace

// Tool tips are windows of their own: one of this thread's that has a tool
// for the control.
bool HasToolTip(const TControl& control) {
  ToolTipSearch search{HandleOf(control), false};
  EnumThreadWindows(GetCurrentThreadId(), FindToolTipFor, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Walks down the z-order from `upper`. Only siblings are met, so controls with different parents
// give false; a control compared with itself gives true.
bool IsAbove(const TControl& upper, const TControl& lower) {
  for (HWND at = HandleOf(upper); at; at = GetWindow(at, GW_HWNDNEXT)) {
    if (at == HandleOf(lower)) return true;
  }
  return false;
}

void Click(TControl& control) {
  HWND window = HandleOf(control);
  // The mouse does not reach a window that is disabled or hidden.
  if (!IsWindowEnabled(window) || !IsWindowVisible(window)) return;
  // BM_CLICK does not go through the mouse, so the check above has to come first. SendMessageW
  // returns once the click is handled; ProcessMessages then takes care of what it posted.
  SendMessageW(window, BM_CLICK, 0, 0);
  win32::ProcessMessages();
}

void Type(TControl& control, const String& text) {
  HWND window = HandleOf(control);
  Focus(window);
  // One message per UTF-16 unit: a character beyond U+FFFF arrives as two, high surrogate first.
  // No key-down message is sent.
  for (const char16_t unit : text.Utf16()) {
    PostMessageW(window, WM_CHAR, unit, 1);
    win32::ProcessMessages();
  }
}

void Paste(TControl& control, const String& text) {
  HWND window = HandleOf(control);
  Focus(window);
  // The terminator is counted too, as CF_UNICODETEXT needs it: "ab" takes 6 bytes.
  const std::size_t bytes = (text.Utf16().size() + 1) * sizeof(char16_t);
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!data) throw std::runtime_error("cannot fill the clipboard");
  std::memcpy(GlobalLock(data), text.Utf16().c_str(), bytes);
  GlobalUnlock(data);
  if (!OpenClipboard(window)) {
    // The block is still ours until SetClipboardData takes it over; after that the system owns it
    // and it must not be freed here.
    GlobalFree(data);
    throw std::runtime_error("cannot open the clipboard");
  }
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, data);
  CloseClipboard();
  PressKey(window, 'V', false, true);
}

void Press(TControl& control, Key key) {
  HWND window = HandleOf(control);
  Focus(window);
  PressKey(window, VirtualKey(key), key == Key::KeypadEnter);
}

namespace {

// The control of `form` that has the keyboard focus, or nullptr.
HWND FocusedWindow(const TForm& form) {
  HWND focus = GetFocus();
  // The form's own window is not its child, so focus on the form itself counts as none.
  return focus && IsChild(NativeOf(form).Handle(), focus) ? focus : nullptr;
}

}  // namespace

// As the file manager does: a DROPFILES block posted to the window under the
// point that takes files, the control's own or one of its parents.
void DropFiles(TControl& control, const std::vector<String>& files) {
  HWND target = HandleOf(control);
  while (target && !(GetWindowLongPtrW(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) target = GetParent(target);
  if (!target) return;
  RECT bounds;
  GetWindowRect(HandleOf(control), &bounds);
  POINT at{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
  ScreenToClient(target, &at);
  std::u16string list;
  for (const String& file : files) list += file.Utf16() + u'\0';
  list += u'\0';
  const std::size_t listBytes = list.size() * sizeof(char16_t);
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + listBytes);
  if (!data) throw std::runtime_error("cannot make a drop");
  auto* drop = static_cast<DROPFILES*>(GlobalLock(data));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = at;
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), listBytes);
  GlobalUnlock(data);
  // The window frees the block (DragFinish).
  if (!PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(data), 0)) {
    GlobalFree(data);
    throw std::runtime_error("cannot post a drop");
  }
  win32::ProcessMessages();
}

// Unlike Type, this leaves the focus where it is. The window is looked up once, so the whole text
// goes to it even if the focus moves meanwhile.
void TypeIntoFocus(const TForm& form, const String& text) {
  HWND window = FocusedWindow(form);
  if (!window) return;
  for (const char16_t unit : text.Utf16()) {
    PostMessageW(window, WM_CHAR, unit, 1);
    win32::ProcessMessages();
  }
}

String FocusedControl(const TForm& form) {
  const Win32Control* control = Win32Control::Of(FocusedWindow(form));
  return control ? control->Name() : String();
}

// Presses Tab from the first control until the focus comes round again.
std::vector<String> TabChain(const TForm& form) {
  HWND first = GetNextDlgTabItem(NativeOf(form).Handle(), nullptr, FALSE);
  Focus(first);
  std::vector<String> names;
  // Each name is stored before Tab is pressed, so the first is not repeated at the end: A, B, C
  // and back to A gives three names. The limit of 100 ends a chain that never returns to its
  // start, and losing the focus ends it too.
  for (HWND at = first; at && names.size() < 100;) {
    const Win32Control* control = Win32Control::Of(at);
    names.push_back(control ? control->Name() : ShownClass(at));
    PressKey(at, VK_TAB, false);
    at = GetFocus();
    if (at == first) break;
  }
  return names;
}

void MoveToScreenAtDpi(TForm& form, int dpi, int left, int top) {
  constexpr UINT kDpiChanged = 0x02E0;
  constexpr UINT kGetDpiScaledSize = 0x02E4;
  HWND window = NativeOf(form).Handle();
  RECT frame;
  GetWindowRect(window, &frame);
  SIZE size{MulDiv(frame.right - frame.left, dpi, NativeOf(form).Dpi()),
            MulDiv(frame.bottom - frame.top, dpi, NativeOf(form).Dpi())};
  SIZE asked{};
  if (SendMessageW(window, kGetDpiScaledSize, static_cast<WPARAM>(dpi), reinterpret_cast<LPARAM>(&asked))) size = asked;
  RECT suggested{left, top, left + size.cx, top + size.cy};
  SendMessageW(window, kDpiChanged, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  win32::ProcessMessages();
}

Rect FramePixelsOf(const TForm& form) {
  RECT frame;
  GetWindowRect(NativeOf(form).Handle(), &frame);
  return {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
}

Rect PixelBoundsOf(const TControl& control) {
  HWND window = HandleOf(control);
  RECT bounds;
  GetWindowRect(window, &bounds);
  MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&bounds), 2);
  return {bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// Sits in front of the control's window procedure and notes its text at each WM_PAINT. The window
// holds a raw pointer to this object, so it must not be copied or moved, and the destructor takes
// the hook out with the same Proc and id 0 that put it in.
class PaintLog::Watch {
 public:
  Watch(TControl& control, std::vector<String>& texts) : window_(HandleOf(control)), texts_(texts) {
    SetWindowSubclass(window_, Proc, 0, reinterpret_cast<DWORD_PTR>(this));
  }
  ~Watch() { RemoveWindowSubclass(window_, Proc, 0); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    // The text is noted before the control paints, and repeated paints of the same text are each
    // kept.
    if (message == WM_PAINT) reinterpret_cast<Watch*>(data)->texts_.push_back(win32::TextOf(window));
    return DefSubclassProc(window, message, wParam, lParam);
  }
  HWND window_;
  std::vector<String>& texts_;
};

PaintLog::PaintLog(TControl& control) : watch_(std::make_unique<Watch>(control, texts_)) {}

// Defined here, where Watch is a complete type, as deleting it requires.
PaintLog::~PaintLog() = default;

}  // namespace vcl::testing
