// The Win32 backend's real modal dialogs, answered from a hook once they are
// active: the error box and the open dialog.
// windows.h first: the other system headers build on it.
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "cli/console.h"
#include "tests/support/test_files.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/Testing.h"

namespace {

using vcl::String;

String TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return String(reinterpret_cast<const char16_t*>(text));
}

// Whether a picture control of `box` shows `icon`.
bool ShowsIcon(HWND box, HICON icon) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const bool picture = (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
    if (picture && reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == icon) return true;
  }
  return false;
}

// Calls `answer` with the first dialog box that becomes active while it lives,
// once its modal loop runs (the dialog has filled its controls by then).
class WhenDialogOpens {
 public:
  explicit WhenDialogOpens(std::function<void(HWND)> answer) {
    answer_ = std::move(answer);
    dialog_ = nullptr;
    hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
  }
  ~WhenDialogOpens() {
    UnhookWindowsHookEx(hook_);
    answer_ = nullptr;
  }
  WhenDialogOpens(const WhenDialogOpens&) = delete;
  WhenDialogOpens& operator=(const WhenDialogOpens&) = delete;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    auto* window = reinterpret_cast<HWND>(wParam);
    wchar_t name[16] = {};
    if (code == HCBT_ACTIVATE && GetClassNameW(window, name, 16) && lstrcmpW(name, L"#32770") == 0 && !dialog_) {
      dialog_ = window;
      SetTimer(nullptr, 0, 100, Answer);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static void CALLBACK Answer(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (const auto answer = std::exchange(answer_, nullptr)) answer(dialog_);
  }
  static inline std::function<void(HWND)> answer_;
  static inline HWND dialog_ = nullptr;
  HHOOK hook_;
};

// What a message box showed, confirmed once its modal loop ran.
struct BoxSeen {
  String caption;
  String text;
  bool showsIcon = false;
  bool hasCancel = true;
};

BoxSeen BoxOf(const std::function<void()>& open, LPCWSTR icon) {
  BoxSeen seen;
  const WhenDialogOpens answer([&](HWND box) {
    seen = {TextOf(box), TextOf(GetDlgItem(box, 0xFFFF)), ShowsIcon(box, LoadIconW(nullptr, icon)),
            GetDlgItem(box, IDCANCEL) != nullptr};
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  open();
  return seen;
}

TEST(Win32Dialogs, ErrorBoxShowsTheMessageUnderTheTitle) {
  vcl::Application->SetTitle("Korvel Data Converter");
  const BoxSeen seen = BoxOf(
      [] { vcl::Application->ShowException(std::runtime_error("cannot open the source list \"a.tbl\"")); }, IDI_ERROR);
  EXPECT_EQ(seen.caption, String("Korvel Data Converter"));
  EXPECT_EQ(seen.text, String("cannot open the source list \"a.tbl\""));
  EXPECT_TRUE(seen.showsIcon);
  EXPECT_FALSE(seen.hasCancel);
}

// Started from the desktop, the window program has no console to answer
// --version on: the answer comes in a box, from user32 loaded for it.
TEST(Win32Dialogs, AnswerWithoutAConsoleComesInAnInformationBox) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  bool written = false;
  const BoxSeen seen =
      BoxOf([&] { written = korvel::cli::WriteFromWindowProgram("korvel-converter 1.0.0\n", "Korvel Data Converter"); },
            IDI_INFORMATION);
  SetStdHandle(STD_OUTPUT_HANDLE, out);
  EXPECT_TRUE(written);
  EXPECT_EQ(seen.caption, String("Korvel Data Converter"));
  EXPECT_EQ(seen.text, String("korvel-converter 1.0.0\n"));
  EXPECT_TRUE(seen.showsIcon);
  EXPECT_FALSE(seen.hasCancel);
}

// Characters of `text` that the font `control` draws in has no glyph for.
int MissingGlyphs(HWND control, const String& text) {
  HDC dc = GetDC(control);
  const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  const std::u16string& units = text.Utf16();
  std::vector<WORD> glyphs(units.size());
  GetGlyphIndicesW(dc, reinterpret_cast<const wchar_t*>(units.c_str()), static_cast<int>(units.size()), glyphs.data(),
                   GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return static_cast<int>(std::count(glyphs.begin(), glyphs.end(), WORD{0xFFFF}));
}

// Japanese in the error box, as a Japanese user sees it: in a font that has
// its characters, not as boxes.
TEST(Win32Dialogs, ErrorBoxShowsJapaneseInAFontThatHasIt) {
  const String message("出力ファイル「友達.pdb」に書き込めません");
  String text;
  int missing = -1;
  const WhenDialogOpens answer([&](HWND box) {
    HWND label = GetDlgItem(box, 0xFFFF);
    text = TextOf(label);
    missing = MissingGlyphs(label, text);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  vcl::Application->ShowException(std::runtime_error(message.ToUtf8()));
  EXPECT_EQ(text, message);
  EXPECT_EQ(missing, 0);
}

TEST(Win32Dialogs, OpenDialogShowsTheFiltersAndAcceptsANewName) {
  const korvel::test::TempDir dir;
  const std::filesystem::path start = std::filesystem::current_path();
  vcl::TOpenDialog dialog(nullptr);
  dialog.SetFilter("ZELVIOデータファイル(*.tbl)|*.tbl|全てのファイル(*.*)|*.*");
  const String chosen = vcl::FromPath(dir.path() / "not-yet-there");
  std::vector<String> filters;
  const WhenDialogOpens choose([&](HWND shown) {
    HWND types = GetDlgItem(shown, cmb1);
    for (LRESULT i = 0, count = SendMessageW(types, CB_GETCOUNT, 0, 0); i < count; ++i) {
      wchar_t text[256] = {};
      SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      filters.emplace_back(reinterpret_cast<const char16_t*>(text));
    }
    SendMessageW(shown, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(chosen.Utf16().c_str()));
    PostMessageW(shown, WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(filters, (std::vector<String>{"ZELVIOデータファイル(*.tbl)", "全てのファイル(*.*)"}));
  EXPECT_EQ(dialog.FileName(), chosen);
  EXPECT_EQ(std::filesystem::current_path(), dir.path());

  String openedIn;
  const WhenDialogOpens cancel([&](HWND shown) {
    wchar_t folder[MAX_PATH] = {};
    SendMessageW(shown, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    openedIn = String(reinterpret_cast<const char16_t*>(folder));
    PostMessageW(shown, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(openedIn, vcl::FromPath(dir.path()));
  EXPECT_EQ(dialog.FileName(), chosen);
  std::filesystem::current_path(start);
}

// A modal dialog gives the focus back to the control that had it, here the
// button that opened it, as a dialog of the system does.
TEST(Win32Dialogs, ClosingAModalDialogGivesTheFocusBack) {
  vcl::TForm* form = nullptr;
  vcl::Application->CreateForm(form);
  auto* edit = new vcl::TEdit(form);
  edit->SetName("Edit1");
  auto* button = new vcl::TButton(form);
  button->SetName("Button1");
  auto* dialog = new vcl::TOpenDialog(form);
  struct ModalDialog {
    std::function<void()> open;
    WPARAM answer;
  };
  // The open dialog, cancelled, and the error box, confirmed.
  const ModalDialog dialogs[] = {{[&] { dialog->Execute(); }, IDCANCEL},
                                 {[] { vcl::Application->ShowException(std::runtime_error("cannot open")); }, IDOK}};
  vcl::testing::ShowAndWait(*form);
  for (const ModalDialog& modal : dialogs) {
    vcl::testing::Press(*edit, vcl::testing::Key::Tab);
    ASSERT_EQ(vcl::testing::FocusedControl(*form), String("Button1"));
    button->OnClick = [&modal](vcl::TObject*) { modal.open(); };
    const WPARAM answer = modal.answer;
    const WhenDialogOpens close([answer](HWND shown) { PostMessageW(shown, WM_COMMAND, answer, 0); });
    vcl::testing::Click(*button);
    EXPECT_EQ(vcl::testing::FocusedControl(*form), String("Button1")) << answer;
  }
}

}  // namespace
