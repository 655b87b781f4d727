// windows.h first: the other system headers build on it.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cstdlib>
#include <stdexcept>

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
  // From the command line as the system holds it, in UTF-16: main's are in
  // the ANSI code page, which may not hold a Japanese name. Most starts have
  // none, and shell32, which parses them, is loaded only for those that have.
  std::vector<String> Arguments() const override {
    if (__argc <= 1) return {};
    static const auto parse = SystemFunction<decltype(&::CommandLineToArgvW)>(L"shell32.dll", "CommandLineToArgvW");
    if (!parse) throw std::runtime_error("cannot load the system's parser of command lines (shell32.dll)");
    int count = 0;
    wchar_t** words = parse(GetCommandLineW(), &count);
    std::vector<String> arguments;
    for (int i = 1; words && i < count; ++i) {
      // wchar_t is UTF-16 on Windows.
      std::u16string word(reinterpret_cast<const char16_t*>(words[i]));
      arguments.push_back(String(std::move(word)));
    }
    LocalFree(words);
    return arguments;
  }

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

// comdlg32 brings the shell's libraries with it: it is loaded when the dialog
// is first asked for, not before the window shows.
BOOL RunSystemOpenDialog(OPENFILENAMEW& dialog) {
  static const auto open = SystemFunction<decltype(&::GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
  if (!open) throw std::runtime_error("cannot load the system's open dialog (comdlg32.dll)");
  return open(&dialog);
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
  if (!win32::RunSystemOpenDialog(dialog)) return std::nullopt;
  return String(std::u16string(file.c_str()));
}

}  // namespace vcl::native
