// The component layer's own behaviour, on every backend: texts, byte
// counting, file names and filters, handlers that throw, and ownership.
#include <gtest/gtest.h>

#include <stdexcept>

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/Testing.h"

namespace {

using vcl::String;

TEST(String, ConvertsBetweenUtf8AndUtf16) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""}, {"Korvel", u"Korvel"}, {"誕生日ｺﾙ", u"誕生日ｺﾙ"}, {"a🎂", u"a\xD83C\xDF82"}, {"\xC3\xA9", u"\u00E9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(String::FromUtf8(c.utf8).Utf16(), c.utf16) << c.utf8;
    EXPECT_EQ(String(c.utf16).ToUtf8(), c.utf8) << c.utf8;
  }
}

// Each byte that does not begin a valid character is one U+FFFD, as the
// converter's own messages show each such byte as one \xNN.
TEST(String, MalformedInputBecomesReplacementCharacters) {
  EXPECT_EQ(String::FromUtf8("a\x82\xA0z").Utf16(), u"a\uFFFD\uFFFDz");                  // Shift-JIS bytes
  EXPECT_EQ(String::FromUtf8("\xC0\xAF").Utf16(), u"\uFFFD\uFFFD");                      // overlong "/"
  EXPECT_EQ(String::FromUtf8("\xC0\x80\x41").Utf16(), u"\uFFFD\uFFFDA");                 // overlong zero
  EXPECT_EQ(String::FromUtf8("\xED\xA0\x80").Utf16(), u"\uFFFD\uFFFD\uFFFD");            // a surrogate
  EXPECT_EQ(String::FromUtf8("\xF5\x80\x80\x80").Utf16(), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // past U+10FFFF
  EXPECT_EQ(String::FromUtf8("\xE6\x97").Utf16(), u"\uFFFD\uFFFD");                      // cut short
  EXPECT_EQ(String(u"\xD83C"
                   u"x")
                .ToUtf8(),
            "\xEF\xBF\xBDx");  // lone surrogate
}

TEST(String, JoinsAndCompares) {
  EXPECT_EQ(String("友達") + ".pdb", String("友達.pdb"));
  EXPECT_TRUE(String().IsEmpty());
  EXPECT_FALSE(String(" ").IsEmpty());
  EXPECT_LT(String("a"), String("b"));
}

TEST(Cp932ByteLength, CountsDoubleByteCharactersAsTwo) {
  struct Case {
    const char* text;
    int bytes;
  };
  for (const Case& c : {Case{"Korvel_DefultDat", 16}, Case{"誕生日リスト", 12}, Case{"ｺﾙｳﾞｪﾙ", 6},
                        Case{"PalmでのDB名", 12}, Case{"a🎂", 3}}) {
    EXPECT_EQ(vcl::Cp932ByteLength(c.text), c.bytes) << c.text;
  }
}

TEST(FileNames, NamePartAndExtension) {
  EXPECT_EQ(vcl::ExtractFileName("/home/u/友達.tbl"), String("友達.tbl"));
  EXPECT_EQ(vcl::ChangeFileExt("/home/u.d/friends.data.tbl", ".pdb"), String("/home/u.d/friends.data.pdb"));
  EXPECT_EQ(vcl::ChangeFileExt("/home/u.d/friends", ".pdb"), String("/home/u.d/friends.pdb"));
  EXPECT_EQ(vcl::FromPath(vcl::ToPath("友達/a.tbl")), String("友達/a.tbl"));
}

TEST(FilterPairs, SplitsDescriptionsAndPatterns) {
  using Pairs = std::vector<std::pair<String, String>>;
  EXPECT_EQ(vcl::FilterPairs("リスト(*.tbl)|*.tbl|全て(*.*)|*.*"),
            (Pairs{{"リスト(*.tbl)", "*.tbl"}, {"全て(*.*)", "*.*"}}));
  EXPECT_EQ(vcl::FilterPairs("a|*.a;*.b|lone"), (Pairs{{"a", "*.a;*.b"}}));
  EXPECT_EQ(vcl::FilterPairs(""), Pairs{});
}

TEST(TButton, ExceptionsFromTheClickHandlerReachTheErrorBox) {
  String caption;
  String shown;
  vcl::TApplication::ErrorBoxHook = [&](const String& title, const String& message) {
    caption = title;
    shown = message;
  };
  vcl::TForm form(nullptr);
  auto* button = new vcl::TButton(&form);
  button->SetBounds(0, 0, 50, 20);
  button->OnClick = [](vcl::TObject*) { throw std::runtime_error("disk full"); };
  vcl::testing::ShowAndWait(form);
  vcl::testing::Click(*button);
  vcl::TApplication::ErrorBoxHook = nullptr;
  EXPECT_EQ(caption, String("Korvel Data Converter"));
  EXPECT_EQ(shown, String("disk full"));
}

// AutoSize: the size is the caption's, set before or after the bounds, and the
// position stays; without it the bounds stay as set and a long caption is cut.
TEST(TLabel, AutoSizeFollowsTheCaption) {
  vcl::TForm form(nullptr);
  form.SetFont("ＭＳ Ｐゴシック", 12, "IPAPGothic");
  auto* label = new vcl::TLabel(&form);
  label->SetBounds(10, 20, 30, 12);
  label->SetCaption("出力ファイル名(Win上)");
  vcl::testing::ShowAndWait(form);
  const vcl::testing::Rect longer = vcl::testing::BoundsOf(*label);
  EXPECT_EQ(longer.left, 10);
  EXPECT_EQ(longer.top, 20);
  EXPECT_GT(longer.width, 30);
  EXPECT_GE(longer.height, 12);
  EXPECT_LE(vcl::testing::TextRoomOf(*label).needed, vcl::testing::TextRoomOf(*label).available);

  label->SetCaption("出力");
  const vcl::testing::Rect shorter = vcl::testing::BoundsOf(*label);
  EXPECT_LT(shorter.width, longer.width);
  EXPECT_EQ(shorter.height, longer.height);
  EXPECT_LE(vcl::testing::TextRoomOf(*label).needed, vcl::testing::TextRoomOf(*label).available);

  label->SetAutoSize(false);
  label->SetBounds(10, 20, 30, 12);
  label->SetCaption("出力ファイル名(Win上)");
  EXPECT_EQ(vcl::testing::BoundsOf(*label), (vcl::testing::Rect{10, 20, 30, 12}));
  EXPECT_GT(vcl::testing::TextRoomOf(*label).needed, vcl::testing::TextRoomOf(*label).available);
}

// A control whose constructor throws once its native part exists.
class FailingButton : public vcl::TButton {
 public:
  explicit FailingButton(vcl::TForm* Owner) : TButton(Owner) {
    SetName("Failing");
    throw std::runtime_error("cannot finish");
  }
};

TEST(TComponent, AControlWhoseConstructorThrowsLeavesItsOwner) {
  auto form = std::make_unique<vcl::TForm>(nullptr);
  auto* kept = new vcl::TButton(form.get());
  kept->SetName("Kept");
  EXPECT_THROW(new FailingButton(form.get()), std::runtime_error);
  EXPECT_EQ(form->FindComponent("Failing"), nullptr);
  EXPECT_EQ(form->FindComponent("Kept"), kept);
  // Destroying the form now frees each control once, before the form's window.
  form.reset();
}

}  // namespace
