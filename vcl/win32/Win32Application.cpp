// windows.h first: the other system headers build on it.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include "vcl/Dialogs.h"
#include "vcl/win32/Win32Native.h"

namespace vcl::win32 {
namespace {

HWND HandleOf(native::Form* form) { return form ? static_cast<Win32Form*>(form)->Handle() : nullptr; }

void Dispatch(MSG& message) {
  // Tab, Shift+Tab and the arrow keys move the focus as in a dialog. Enter
  // and Esc become IDOK and IDCANCEL, which no control answers to: no button
  // is the default one, and Esc closes nothing.
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  if (root && Win32Form::Of(root) && IsDialogMessageW(root, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

class Win32Application : public native::Application {
 public:
  Win32Application() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
  }
  void SetIcon(const TIcon& icon) override { icon_ = icon; }
  void Run(native::Form& mainForm) override {
    auto& form = static_cast<Win32Form&>(mainForm);
    if (icon_ && !SendMessageW(form.Handle(), WM_GETICON, ICON_BIG, 0)) form.SetIcon(*icon_);
    form.onClose = [] { PostQuitMessage(0); };
    form.Show();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
  }
  void ShowErrorBox(const String& caption, const String& message, native::Form* owner) override {
    MessageBoxW(HandleOf(owner), Wide(message), Wide(caption), MB_OK | MB_ICONERROR);
  }
  // The system's dialogs and buttons speak the user's display language already.
  void SetLanguage(const String&) override {}

 private:
  std::optional<TIcon> icon_;
};

// "description\0pattern\0…\0\0", as the system's dialog takes its filters.
std::u16string SystemFilter(const String& filter) {
  std::u16string pairs;
  for (const auto& [description, patterns] : FilterPairs(filter)) {
    pairs += description.Utf16() + u'\0' + patterns.Utf16() + u'\0';
  }
  return pairs + u'\0';
}

}  // namespace

void ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message);
  }
}

}  // namespace vcl::win32

namespace vcl::native {

// A Windows desktop always has a display.
std::unique_ptr<Application> CreateApplication(int&, char**, const String&) {
  return std::make_unique<win32::Win32Application>();
}

std::optional<String> RunOpenDialog(const String& filter, const String& fileName, Form* owner) {
  const std::u16string filters = win32::SystemFilter(filter);
  // It opens in the previous file's folder with that file's name filled in,
  // with room for any path the system allows.
  const std::u16string& previous = fileName.Utf16();
  const std::size_t separator = previous.find_last_of(u"\\/");
  // The root of a drive keeps its backslash ("C:\\", not "C:").
  const std::u16string folder = separator == std::u16string::npos ? u"" : previous.substr(0, separator + 1);
  std::u16string file = separator == std::u16string::npos ? previous : previous.substr(separator + 1);
  file.resize(32768, u'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = win32::HandleOf(owner);
  dialog.lpstrFilter = reinterpret_cast<const wchar_t*>(filters.c_str());
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = reinterpret_cast<wchar_t*>(file.data());
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  if (!folder.empty()) dialog.lpstrInitialDir = reinterpret_cast<const wchar_t*>(folder.c_str());
  // A name that does not exist yet is accepted; the folder becomes the current one.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  return String(std::u16string(file.c_str()));
}

}  // namespace vcl::native
