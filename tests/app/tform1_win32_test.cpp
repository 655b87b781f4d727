// The converter window with the names that are Windows' own: devices, and
// short (8.3) names.
#include <windows.h>

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/messages/messages.h"
#include "tests/app/tform1_fixture.h"
#include "vcl/win32/Win32Testing.h"

namespace {

namespace fs = std::filesystem;
using korvel::test::TForm1Test;
using vcl::String;

TEST_F(TForm1Test, DeviceNamesReachTheErrorBoxAndABareNulTakesTheOutput) {
  FillForConversion();
  // The bare names typed below resolve in this folder, so dir.Names() would show a file made under
  // one of them.
  fs::current_path(dir.path());
  for (const char* output : {"aux.pdb", "COM1", "nul.pdb", "con"}) {
    // Without the reset, the box from the previous name would satisfy the assertion below.
    errorBox.reset();
    Edit("Edit3").SetText(output);
    Click("Button2");
    ASSERT_TRUE(errorBox) << output;
    EXPECT_EQ(errorBox->message, String::FromUtf8("the output file \"" + std::string(output) +
                                                  "\" is a device name, not a file; choose another output file"));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"friends.tbl"}) << output;
  }
  // The bare NUL is taken where nul.pdb was refused: no box appears, and the output vanishes
  // without adding a file.
  errorBox.reset();
  Edit("Edit3").SetText("NUL");
  Click("Button2");
  EXPECT_FALSE(errorBox);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"friends.tbl"});
}

// A list chosen by its short name gives the names of its long one.
TEST_F(TForm1Test, AShortNameGivesTheNamesOfTheLongOne) {
  const fs::path list = dir.path() / vcl::ToPath("友達の誕生日.tbl");
  fs::copy_file(korvel::test::DataPath("friends.tbl"), list);
  std::wstring shortPath(MAX_PATH, L'\0');
  // The call returns the length without the terminating zero, so resize cuts the MAX_PATH buffer
  // down to the path itself.
  shortPath.resize(::GetShortPathNameW(list.c_str(), shortPath.data(), MAX_PATH));
  // A volume that keeps no short names gives the long name back. The test stops here then, since
  // the checks below would prove nothing.
  ASSERT_NE(fs::path(shortPath).filename(), list.filename());
  nextFileName = vcl::FromPath(shortPath);
  Click("Button1");
  EXPECT_EQ(form->Edit1->Text(), *nextFileName);
  EXPECT_EQ(form->Edit2->Text(), String("友達の誕生日"));
  EXPECT_EQ(form->Edit3->Text(), String("友達の誕生日.pdb"));
}

// Moved to a second screen of another scale, the window is laid out and drawn
// anew at that scale, where the system puts it, instead of being stretched.
TEST_F(TForm1Test, OnAScreenOfAnotherScaleTheLayoutAndFontFollowIt) {
  const int startDpi = vcl::testing::LookOf(*form).dpi;
  std::vector<std::pair<const vcl::TControl*, vcl::testing::Rect>> designed;
  for (int index = 0; index < form->ComponentCount(); ++index) {
    if (const auto* control = dynamic_cast<const vcl::TControl*>(form->Components(index))) {
      designed.emplace_back(control, vcl::testing::BoundsOf(*control));
    }
  }
  ASSERT_EQ(designed.size(), 14U);
  for (const int dpi : {192, 120, startDpi}) {
    vcl::testing::MoveToScreenAtDpi(*form, dpi, 200 + dpi, 40);
    const vcl::testing::FormLook look = vcl::testing::LookOf(*form);
    EXPECT_EQ(look.dpi, dpi);
    EXPECT_EQ(look.clientWidth, 285) << dpi;
    EXPECT_EQ(look.clientHeight, 185) << dpi;
    EXPECT_EQ(look.fontPixelHeight, 12) << dpi;
    const vcl::testing::Rect frame = vcl::testing::FramePixelsOf(*form);
    EXPECT_EQ(frame.left, 200 + dpi);
    EXPECT_EQ(frame.top, 40);
    for (const auto& [control, bounds] : designed) {
      const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
      EXPECT_EQ(
          vcl::testing::PixelBoundsOf(*control),
          (vcl::testing::Rect{scaled(bounds.left), scaled(bounds.top), scaled(bounds.width), scaled(bounds.height)}))
          << control->Name() << " at " << dpi << " DPI";
    }
  }
}

// What the window's start asks of the system, window by window: moves and
// resizes (a position change that is not only showing or hiding) and texts set.
struct Requests {
  int moves = 0;
  int texts = 0;
};
std::map<HWND, Requests> requests;

LRESULT CALLBACK CountRequests(int code, WPARAM wParam, LPARAM lParam) {
  const auto& sent = *std::bit_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION) requests.try_emplace(sent.hwnd);
  if (code == HC_ACTION && sent.message == WM_WINDOWPOSCHANGING) {
    const auto& change = *std::bit_cast<const WINDOWPOS*>(sent.lParam);
    if ((change.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) ++requests[sent.hwnd].moves;
  }
  if (code == HC_ACTION && sent.message == WM_SETTEXT) ++requests[sent.hwnd].texts;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Each control's window is made once where it stands, with its text, labels
// sized to their captions included; the form is placed once, when it shows.
TEST(TForm1Start, EachWindowIsMadeWhereItStandsWithItsTextAndTheFormPlacedWhenItShows) {
  requests.clear();
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, CountRequests, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(hook);
  auto form = std::make_unique<TForm1>(nullptr);
  const std::map<HWND, Requests> beforeShow = requests;
  vcl::testing::ShowAndWait(*form);
  UnhookWindowsHookEx(hook);
  HWND formWindow = nullptr;
  for (const auto& [window, asked] : beforeShow) {
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (std::wstring(name) == L"KorvelForm") formWindow = window;
  }
  ASSERT_TRUE(formWindow);
  EXPECT_EQ(beforeShow.at(formWindow).moves, 0);
  EXPECT_GE(requests[formWindow].moves, 1);
  int children = 0;
  for (const auto& [window, asked] : requests) {
    if (GetParent(window) != formWindow) continue;
    ++children;
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    const std::string name = String(reinterpret_cast<const char16_t*>(text)).ToUtf8();
    EXPECT_EQ(asked.moves, 0) << name;
    EXPECT_EQ(asked.texts, 0) << name;
  }
  EXPECT_EQ(children, 14);
  const vcl::testing::FormLook look = vcl::testing::LookOf(*form);
  EXPECT_EQ(look.left, 192);
  EXPECT_EQ(look.top, 100);
  EXPECT_EQ(look.clientWidth, 285);
  EXPECT_EQ(look.clientHeight, 185);
}

// The error box's Japanese calls a directory a folder, as Windows does.
TEST(WindowsWording, JapaneseSaysFolder) {
  using korvel::messages::Language;
  using korvel::messages::Msg;
  const std::string text = korvel::messages::Text(Language::Japanese, Msg::CannotCreateTemporary,
                                                  {{"folder", "C:\\out"}, {"path", "a.pdb"}, {"reason", "-"}});
  EXPECT_EQ(text, "出力ファイル「a.pdb」のための一時ファイルをフォルダー「C:\\out」に作成できません: -");
}

}  // namespace
