// The converter window, driven as a user would through the component layer's
// test driver, so the same tests run on every backend: controls found by name,
// clicks and keys through the system, the file dialog and error box through
// their seams.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/Unit1.h"
#include "convert/cp932.h"
#include "convert/format/byte_sink.h"
#include "convert/import.h"
#include "convert/messages/messages.h"
#include "convert/to_database.h"
#include "tests/app/tform1_fixture.h"
#include "tests/support/test_files.h"
#include "vcl/SysUtils.h"
#include "vcl/Testing.h"

namespace {

namespace fs = std::filesystem;
using korvel::test::DataPath;
using korvel::test::ReadDataFile;
using korvel::test::ReadFile;
using korvel::test::SameBytes;
using korvel::test::TForm1Test;
using korvel::test::WriteFile;
using vcl::String;
using vcl::testing::Rect;

TEST_F(TForm1Test, WindowAsDesigned) {
  const vcl::testing::FormLook look = vcl::testing::LookOf(*form);
  EXPECT_EQ(look.caption, String("Korvel Data Converter  Ver.1.0"));
  EXPECT_EQ((Rect{look.left, look.top, look.clientWidth, look.clientHeight}), (Rect{192, 100, 285, 185}));
  EXPECT_FALSE(look.resizable);
  EXPECT_EQ(look.fontFamily, String("ＭＳ Ｐゴシック"));
  EXPECT_EQ(look.fontPixelHeight, 12);
  EXPECT_EQ(look.fontFace, String("IPAPGothic"));
  // The icon in more than one size, for the title bar and the task switcher.
  EXPECT_GE(look.iconSizes, 2);
  // Run at another scale (KORVEL_TEST_DPI), the same design values come back.
  const char* dpi = std::getenv("KORVEL_TEST_DPI");
  EXPECT_EQ(look.dpi, dpi ? std::atoi(dpi) : 96);
}

struct DesignedControl {
  const char* name;
  const char* kind;  // Qt's class, the Win32 class
  Rect bounds;
  const char* text;  // nullptr: the idle caption, which is in the user's language
};

void PrintTo(const DesignedControl& c, std::ostream* out) { *out << c.name; }

class ControlDesign : public TForm1Test, public ::testing::WithParamInterface<DesignedControl> {};

TEST_P(ControlDesign, PlacedAndCaptionedAsDesigned) {
  const DesignedControl& designed = GetParam();
  const vcl::TControl& control = Control(designed.name);
  EXPECT_PRED_FORMAT2(::testing::IsSubstring, vcl::testing::ClassOf(control).ToUtf8(), designed.kind);
  const vcl::testing::Rect bounds = vcl::testing::BoundsOf(control);
  if (dynamic_cast<const vcl::TLabel*>(&control)) {
    // A label's size follows its caption in the font drawn; the design's is the design font's.
    EXPECT_EQ(bounds.left, designed.bounds.left);
    EXPECT_EQ(bounds.top, designed.bounds.top);
  } else {
    EXPECT_EQ(bounds, designed.bounds);
  }
  EXPECT_FALSE(vcl::testing::HasToolTip(control));
  EXPECT_EQ(vcl::testing::ShownText(control), designed.text ? String(designed.text) : IdleCaption());
}

INSTANTIATE_TEST_SUITE_P(
    TForm1, ControlDesign,
    ::testing::Values(DesignedControl{"Panel1", "QLabel Static", {4, 160, 277, 21}, nullptr},
                      DesignedControl{"Edit1", "QLineEdit Edit", {48, 8, 169, 20}, ""},
                      DesignedControl{"Button1", "QPushButton Button", {224, 8, 55, 21}, "選択..."},
                      DesignedControl{"RadioGroup1", "QGroupBox Button", {8, 36, 137, 81}, "データの種類"},
                      DesignedControl{"RadioButton1", "QRadioButton Button", {24, 52, 113, 17}, "誕生日データ"},
                      DesignedControl{"RadioButton2", "QRadioButton Button", {24, 72, 113, 17}, "記念日データ"},
                      DesignedControl{"RadioButton3", "QRadioButton Button", {24, 92, 113, 17}, "その他のデータ"},
                      DesignedControl{"Button2", "QPushButton Button", {4, 128, 185, 25}, "変換実行"},
                      DesignedControl{"Button3", "QPushButton Button", {196, 128, 85, 25}, "終了"},
                      DesignedControl{"Edit2", "QLineEdit Edit", {152, 52, 125, 20}, "Korvel_DefultDat"},
                      DesignedControl{"Edit3", "QLineEdit Edit", {152, 100, 121, 20}, "korvel_default.pdb"},
                      DesignedControl{"Label1", "QLabel Static", {8, 12, 36, 12}, "変換元"},
                      DesignedControl{"Label2", "QLabel Static", {152, 36, 76, 12}, "PalmでのDB名"},
                      DesignedControl{"Label3", "QLabel Static", {152, 84, 115, 12}, "出力ファイル名(Win上)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TForm1Test, EveryLabelHoldsItsWholeCaptionWithinTheWindow) {
  for (const char* name : {"Label1", "Label2", "Label3"}) {
    SCOPED_TRACE(name);
    const vcl::testing::TextRoom room = vcl::testing::TextRoomOf(Control(name));
    EXPECT_GT(room.needed, 0);
    EXPECT_LE(room.needed, room.available);
    const vcl::testing::Rect bounds = vcl::testing::BoundsOf(Control(name));
    EXPECT_LE(bounds.left + bounds.width, 285);
  }
}

TEST_F(TForm1Test, StartState) {
  EXPECT_TRUE(form->RadioButton1->Checked());
  EXPECT_FALSE(form->RadioButton2->Checked());
  EXPECT_FALSE(form->RadioButton3->Enabled());
  EXPECT_EQ(form->Panel1->BevelInner(), vcl::TPanelBevel::bvLowered);
  EXPECT_EQ(form->Edit2->MaxLength(), 31);
  for (const char* radio : {"RadioButton1", "RadioButton2", "RadioButton3"}) {
    EXPECT_TRUE(vcl::testing::IsAbove(Control(radio), Control("RadioGroup1"))) << radio;
  }
}

TEST_F(TForm1Test, TabOrder) {
  // The radio buttons are one stop, at the checked one; the disabled one is none.
  EXPECT_EQ(vcl::testing::TabChain(*form),
            (std::vector<String>{"Edit1", "Button1", "RadioButton1", "Button2", "Button3", "Edit2", "Edit3"}));
  Click("RadioButton2");
  EXPECT_EQ(vcl::testing::TabChain(*form),
            (std::vector<String>{"Edit1", "Button1", "RadioButton2", "Button2", "Button3", "Edit2", "Edit3"}));
}

// The keyboard works from the start: the first control of the tab order has the focus.
TEST_F(TForm1Test, TypingAtTheStartLandsInEdit1) {
  EXPECT_EQ(vcl::testing::FocusedControl(*form), String("Edit1"));
  vcl::testing::TypeIntoFocus(*form, "友達.tbl");
  EXPECT_EQ(form->Edit1->Text(), String("友達.tbl"));
}

TEST_F(TForm1Test, RadioButtonsExcludeEachOther) {
  Click("RadioButton2");
  EXPECT_TRUE(form->RadioButton2->Checked());
  EXPECT_FALSE(form->RadioButton1->Checked());
  Click("RadioButton3");
  EXPECT_TRUE(form->RadioButton2->Checked());
  EXPECT_FALSE(form->RadioButton3->Checked());
}

struct ChosenFile {
  const char* file;
  const char* dbName;
  const char* outputName;
};

void PrintTo(const ChosenFile& c, std::ostream* out) { *out << c.file; }

class ChoosingAFile : public TForm1Test, public ::testing::WithParamInterface<ChosenFile> {};

TEST_P(ChoosingAFile, FillsInTheNamesAndMovesToItsFolder) {
  const String path = InDir(GetParam().file);
  fs::create_directories(vcl::ToPath(path).parent_path());
  nextFileName = path;
  Click("Button1");
  EXPECT_EQ(form->Edit1->Text(), path);
  EXPECT_EQ(form->Edit2->Text(), String(GetParam().dbName));
  EXPECT_EQ(form->Edit3->Text(), String(GetParam().outputName));
  // A bare output name lands beside the list.
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(vcl::ToPath(path).parent_path()));
}

INSTANTIATE_TEST_SUITE_P(TForm1, ChoosingAFile,
                         ::testing::Values(ChosenFile{"friends.tbl", "friends", "friends.pdb"},
                                           ChosenFile{"friends.data.tbl", "friends.data", "friends.data.pdb"},
                                           ChosenFile{".tbl", "", ".pdb"},
                                           ChosenFile{"lists.d/friends", "friends", "friends.pdb"},
                                           ChosenFile{"友達の誕生日.tbl", "友達の誕生日", "友達の誕生日.pdb"}));

TEST_F(TForm1Test, CancellingTheDialogChangesNothing) {
  Click("Button1");
  EXPECT_EQ(form->Edit1->Text(), String());
  EXPECT_EQ(form->Edit2->Text(), String("Korvel_DefultDat"));
  EXPECT_EQ(form->Edit3->Text(), String("korvel_default.pdb"));
}

TEST_F(TForm1Test, DialogFiltersAndStartingFile) {
  EXPECT_EQ(form->OpenDialog1->Filter(), String("ZELVIOデータファイル(*.tbl)|*.tbl|全てのファイル(*.*)|*.*"));
  nextFileName = InDir("a.tbl");
  Click("Button1");
  String offered;
  vcl::TOpenDialog::ExecuteHook = [&](const vcl::TOpenDialog& dialog) {
    offered = dialog.FileName();
    return std::optional<String>();
  };
  Click("Button1");
  EXPECT_EQ(offered, InDir("a.tbl"));
}

TEST_F(TForm1Test, TypingIntoTheDatabaseNameStopsAt31Bytes) {
  vcl::TEdit& edit2 = Edit("Edit2");
  edit2.SetText("");
  vcl::testing::Type(edit2, "誕生日リストABCDEFGHIJKLMNO");  // 12 + 15 = 27 bytes
  vcl::testing::Type(edit2, "PQ記");                         // PQ fit (29), 記 makes 31: fits too
  vcl::testing::Type(edit2, "RS");                           // 31 bytes already: refused
  EXPECT_EQ(edit2.Text(), String("誕生日リストABCDEFGHIJKLMNOPQ記"));
  vcl::testing::Press(edit2, vcl::testing::Key::Backspace);
  vcl::testing::Type(edit2, "R記");  // R makes 30; 記 would make 32
  EXPECT_EQ(edit2.Text(), String("誕生日リストABCDEFGHIJKLMNOPQR"));
  // Text the program sets is not limited.
  edit2.SetText(std::u16string(40, u'x'));
  EXPECT_EQ(edit2.Text().Length(), 40);
}

TEST_F(TForm1Test, PastingIntoTheDatabaseNameStopsAt31Bytes) {
  vcl::TEdit& edit2 = Edit("Edit2");
  edit2.SetText("誕生日リストABCDEFGHIJKLMNO");  // 27 bytes
  vcl::testing::Paste(edit2, "PQ記");            // 31 bytes: fits
  vcl::testing::Paste(edit2, "R");               // refused whole
  EXPECT_EQ(edit2.Text(), String("誕生日リストABCDEFGHIJKLMNOPQ記"));
  edit2.SetText("");
  vcl::testing::Paste(edit2, "誕生日リストABCDEFGHIJKLMNOPQR記");  // 32 bytes at once
  EXPECT_EQ(edit2.Text(), String());
}

// A single-line edit takes the first line of a paste, whatever ends it; the
// 31 bytes are those of that line.
TEST_F(TForm1Test, PastingSeveralLinesTakesTheFirst) {
  vcl::TEdit& edit2 = Edit("Edit2");
  for (const char* clipboard :
       {"友達\r\nsecond line", "友達\nsecond line", "友達\r", "友達\n誕生日リストABCDEFGHIJKLMNOPQR記"}) {
    edit2.SetText("");
    vcl::testing::Paste(edit2, clipboard);
    EXPECT_EQ(edit2.Text(), String("友達")) << clipboard;
  }
  edit2.SetText("誕生日リストABCDEFGHIJKLMNOPQ");  // 29 bytes
  vcl::testing::Paste(edit2, "記\nA");
  EXPECT_EQ(edit2.Text(), String("誕生日リストABCDEFGHIJKLMNOPQ記"));
  vcl::testing::Paste(edit2, "R\n");  // 32 bytes: refused whole
  EXPECT_EQ(edit2.Text(), String("誕生日リストABCDEFGHIJKLMNOPQ記"));
}

// A source pasted as the file manager copies it, here in double quotes, is converted.
TEST_F(TForm1Test, ASourceInQuotesIsTheFileItNames) {
  FillForConversion();
  Edit("Edit1").SetText(String("\"") + InDir("friends.tbl") + String("\""));
  Click("Button2");
  EXPECT_FALSE(errorBox.has_value());
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile((dir.path() / "out.pdb").string())));
}

// A list handed to the program, on its command line ("Open with") or dropped
// on the window over any of its controls, is taken as the open dialog's
// choice is: the fields filled, its folder the current one, where the output
// lands, and the dialog opens at it the next time.
enum class HandedOver { OnTheCommandLine, DroppedOnEdit1, DroppedOnLabel2, DroppedOnButton2WithAnother };

class HandOver : public TForm1Test, public ::testing::WithParamInterface<HandedOver> {};

TEST_P(HandOver, TakesTheListAsTheDialogsChoice) {
  const fs::path folder = dir.path() / "lists";
  const fs::path list = folder / vcl::ToPath("誕生日 2027.tbl");
  fs::create_directory(folder);
  fs::copy_file(DataPath("friends.tbl"), list);
  switch (GetParam()) {
    case HandedOver::OnTheCommandLine:  // as the shell gives it: relative to the current folder
      fs::current_path(dir.path());
      form->OpenSourceList(vcl::FromPath(fs::path("lists") / list.filename()));
      break;
    case HandedOver::DroppedOnEdit1:
      vcl::testing::DropFiles(Edit("Edit1"), {vcl::FromPath(list)});
      break;
    case HandedOver::DroppedOnLabel2:
      vcl::testing::DropFiles(Control("Label2"), {vcl::FromPath(list)});
      break;
    case HandedOver::DroppedOnButton2WithAnother:
      vcl::testing::DropFiles(Control("Button2"), {vcl::FromPath(list), InDir("other.tbl")});
      break;
  }
  EXPECT_TRUE(fs::equivalent(vcl::ToPath(Edit("Edit1").Text()), list)) << Edit("Edit1").Text();
  EXPECT_EQ(Edit("Edit2").Text(), String("誕生日 2027"));
  EXPECT_EQ(Edit("Edit3").Text(), String("誕生日 2027.pdb"));
  EXPECT_TRUE(fs::equivalent(fs::current_path(), folder));
  EXPECT_FALSE(errorBox.has_value());

  Click("Button2");
  EXPECT_FALSE(errorBox.has_value()) << errorBox->message;
  EXPECT_TRUE(fs::exists(folder / vcl::ToPath("誕生日 2027.pdb")));
  std::optional<String> opened;
  vcl::TOpenDialog::ExecuteHook = [&opened](const vcl::TOpenDialog& dialog) -> std::optional<String> {
    opened = dialog.FileName();
    return std::nullopt;
  };
  Click("Button1");
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(fs::equivalent(vcl::ToPath(*opened), list)) << *opened;
}

std::string HandedOverName(const ::testing::TestParamInfo<HandedOver>& info) {
  constexpr const char* kNames[] = {"OnTheCommandLine", "DroppedOnEdit1", "DroppedOnLabel2",
                                    "DroppedOnButton2WithAnother"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(TForm1, HandOver,
                         ::testing::Values(HandedOver::OnTheCommandLine, HandedOver::DroppedOnEdit1,
                                           HandedOver::DroppedOnLabel2, HandedOver::DroppedOnButton2WithAnother),
                         HandedOverName);

class ConvertWithAnEmptyField : public TForm1Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConvertWithAnEmptyField, DoesNothing) {
  FillForConversion();
  Edit(GetParam()).SetText("");
  const vcl::testing::PaintLog painted(*form->Panel1);
  Click("Button2");
  EXPECT_FALSE(ExistsInDir("out.pdb"));
  EXPECT_FALSE(errorBox);
  EXPECT_EQ(std::count(painted.Texts().begin(), painted.Texts().end(), String("Now Processing...")), 0);
}

INSTANTIATE_TEST_SUITE_P(TForm1, ConvertWithAnEmptyField, ::testing::Values("Edit1", "Edit2", "Edit3"));

TEST_F(TForm1Test, SpacesAreNotAnEmptyField) {
  FillForConversion();
  Edit("Edit2").SetText("   ");
  Click("Button2");
  EXPECT_FALSE(errorBox);
  EXPECT_EQ(ReadFile((dir.path() / "out.pdb").string()).substr(0, 4), std::string("   \0", 4));
}

struct KindCase {
  const char* radio;
  const char* expected;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.radio; }

class Conversion : public TForm1Test, public ::testing::WithParamInterface<KindCase> {};

TEST_P(Conversion, GivesTheSameBytesAsTheCore) {
  FillForConversion();
  Click(GetParam().radio);
  Click("Button2");
  EXPECT_FALSE(errorBox);
  EXPECT_TRUE(SameBytes(ReadDataFile(GetParam().expected), ReadFile((dir.path() / "out.pdb").string())));
}

INSTANTIATE_TEST_SUITE_P(TForm1, Conversion,
                         ::testing::Values(KindCase{"RadioButton1", "friends.birthday.pdb"},
                                           KindCase{"RadioButton2", "friends.anniversary.pdb"}));

TEST_F(TForm1Test, JapaneseNamesBecomeCodePage932) {
  FillForConversion();
  Edit("Edit2").SetText("友達");
  Click("Button2");
  EXPECT_EQ(ReadFile((dir.path() / "out.pdb").string()).substr(0, 5), std::string("\x97\x46\x92\x42\0", 5));
}

TEST_F(TForm1Test, BareOutputNameLandsBesideTheChosenList) {
  fs::copy_file(DataPath("friends.tbl"), dir.path() / "friends.tbl");
  nextFileName = InDir("friends.tbl");
  Click("Button1");
  Click("Button2");
  EXPECT_FALSE(errorBox);
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile((dir.path() / "friends.pdb").string())));
}

// A card or calendar file, chosen under 全てのファイル(*.*), converts as
// tbl2pdb converts it: into the database of the list it makes.
TEST_F(TForm1Test, ContactsAndCalendarsChosenUnderAllFilesConvert) {
  using korvel::SourceFormat;
  for (const auto& [file, format] :
       {std::pair{"contacts.vcf", SourceFormat::Vcard}, std::pair{"calendar.ics", SourceFormat::Icalendar}}) {
    fs::copy_file(DataPath(file), dir.path() / file);
    nextFileName = InDir(file);
    Click("Button1");
    Click("Button2");
    EXPECT_FALSE(errorBox) << file;
    const std::string stem = fs::path(file).stem().string();
    korvel::StringSink expected;
    korvel::ListToDatabase(korvel::ImportedList(ReadDataFile(file), format, korvel::DataKind::Birthday, {}), stem,
                           korvel::DataKind::Birthday, expected);
    EXPECT_TRUE(SameBytes(expected.bytes(), ReadFile((dir.path() / (stem + ".pdb")).string()))) << file;
  }
}

TEST_F(TForm1Test, StatusLineShowsProcessingDuringTheRun) {
  FillForConversion();
  const vcl::testing::PaintLog painted(*form->Panel1);
  Click("Button2");
  EXPECT_EQ(painted.Texts(), (std::vector<String>{"Now Processing...", IdleCaption()}));
  EXPECT_EQ(form->Panel1->Caption(), IdleCaption());
}

struct FailureCase {
  const char* label;
  const char* source;
  const char* name;
  const char* output;
  const char* message;          // "$DIR/" is the test's folder, "$REASON" the system's words
  const char* japaneseMessage;  // the same under a Japanese locale
};

// The user's settings (what the window reads to choose its language) and the C
// library's locale (which the system's reasons follow), for one scope.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* locale)
      : setting_(Saved(std::getenv("LC_ALL"))), cLocale_(std::setlocale(LC_ALL, nullptr)) {
    korvel::test::SetEnvironment("LC_ALL", locale);
    std::setlocale(LC_ALL, locale);
  }
  ~ScopedLocale() {
    korvel::test::SetEnvironment("LC_ALL", setting_ ? setting_->c_str() : nullptr);
    std::setlocale(LC_ALL, cLocale_.c_str());
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  static std::optional<std::string> Saved(const char* value) {
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::optional<std::string> setting_;
  std::string cLocale_;
};

TEST_F(TForm1Test, IdleCaptionIsInTheUsersLanguage) {
  using korvel::messages::Language;
  int tried = 0;
  for (const auto& [locale, language, caption] :
       {std::tuple{"C.UTF-8", Language::English, "Free software by the Korvel team"},
        {"ja_JP.UTF-8", Language::Japanese, "Korvel チームのフリーソフトウェア"}}) {
    const ScopedLocale scoped(locale);
    if (korvel::messages::UserLanguage() != language) continue;  // on Windows the display language chooses
    ++tried;
    FillForConversion();
    Click("Button2");
    EXPECT_FALSE(errorBox) << locale;
    EXPECT_EQ(form->Panel1->Caption(), String(caption)) << locale;
  }
  ASSERT_GT(tried, 0) << "no language was tried";
}

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

class Failure : public TForm1Test, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failure, ReachesTheErrorBoxInTheUsersLanguageAndTheWindowStaysUsable) {
  const FailureCase& failure = GetParam();
  using korvel::messages::Language;
  int tried = 0;
  for (const auto& [locale, language, expected] : {std::tuple{"C.UTF-8", Language::English, failure.message},
                                                   {"ja_JP.UTF-8", Language::Japanese, failure.japaneseMessage}}) {
    const ScopedLocale scoped(locale);
    // Where the environment does not choose the user's language (on Windows
    // the display language does), the system's own is the one tried.
    if (korvel::messages::UserLanguage() != language) continue;
    ++tried;
    errorBox.reset();
    FillForConversion();
    Edit("Edit1").SetText(InDir(failure.source));
    Edit("Edit2").SetText(failure.name);
    Edit("Edit3").SetText(InDir(failure.output));
    Click("Button2");
    ASSERT_TRUE(errorBox) << locale;
    EXPECT_EQ(errorBox->caption, String("Korvel Data Converter")) << locale;
    std::u16string message = String(expected).Utf16();
    if (const auto at = message.find(u"$DIR/"); at != std::u16string::npos) {
      message.replace(at, 5, vcl::FromPath(dir.path() / "").Utf16());
    }
    // The system's reason is its own text, in its own words on each system.
    if (const auto at = message.find(u"$REASON"); at != std::u16string::npos) {
      message.erase(at);
      EXPECT_GT(errorBox->message.Length(), static_cast<int>(message.size())) << locale << ": no reason given";
      EXPECT_EQ(String(errorBox->message.Utf16().substr(0, message.size())), String(message)) << locale;
    } else {
      EXPECT_EQ(errorBox->message, String(message)) << locale;
    }
    EXPECT_NE(form->Panel1->Caption(), String("Now Processing...")) << locale;  // not left busy
    EXPECT_FALSE(ExistsInDir("out.pdb")) << locale;
    EXPECT_TRUE(SameBytes(ReadDataFile("friends.tbl"), ReadFile((dir.path() / "friends.tbl").string())));
  }
  ASSERT_GT(tried, 0) << "no language was tried";

  errorBox.reset();
  FillForConversion();
  Click("Button2");
  EXPECT_FALSE(errorBox);
  EXPECT_TRUE(vcl::testing::IsVisible(*form));
  EXPECT_TRUE(ExistsInDir("out.pdb"));
}

INSTANTIATE_TEST_SUITE_P(
    TForm1, Failure,
    ::testing::Values(
        FailureCase{"MissingSource", "missing.tbl", "friends", "out.pdb",
                    "cannot open the source list \"$DIR/missing.tbl\": $REASON",
                    "変換元ファイル「$DIR/missing.tbl」を開けません: $REASON"},
        FailureCase{"OutputIsTheSource", "friends.tbl", "friends", "friends.tbl",
                    "the output file \"$DIR/friends.tbl\" is the source list itself; choose another output file",
                    "出力ファイル「$DIR/friends.tbl」は変換元ファイルそのものです。別の出力ファイルを指定してください"},
        FailureCase{"NameOutsideCodePage932", "friends.tbl", "🎂", "out.pdb",
                    "the database name \"🎂\" has a character that code page 932 cannot hold: \"🎂\"",
                    "データベース名「🎂」には、コードページ 932 で表せない文字「🎂」があります"}),
    [](const auto& info) { return std::string(info.param.label); });

struct KeyCase {
  const char* label;
  const char* focused;
  vcl::testing::Key key;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.label; }

class KeyPress : public TForm1Test, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyPress, EnterAndEscapePressNothing) {
  FillForConversion();
  vcl::testing::Press(Control(GetParam().focused), GetParam().key);
  EXPECT_FALSE(ExistsInDir("out.pdb"));
  EXPECT_TRUE(vcl::testing::IsVisible(*form));
}

INSTANTIATE_TEST_SUITE_P(TForm1, KeyPress,
                         ::testing::Values(KeyCase{"EnterOnEdit1", "Edit1", vcl::testing::Key::Enter},
                                           KeyCase{"KeypadEnterOnEdit3", "Edit3", vcl::testing::Key::KeypadEnter},
                                           KeyCase{"EnterOnButton2", "Button2", vcl::testing::Key::Enter},
                                           KeyCase{"EscapeOnEdit2", "Edit2", vcl::testing::Key::Escape},
                                           KeyCase{"EscapeOnButton3", "Button3", vcl::testing::Key::Escape}),
                         [](const auto& info) { return std::string(info.param.label); });

// The window reads a list as tbl2pdb's --encoding auto does.
TEST_F(TForm1Test, Utf8ListGivesTheDatabaseOfItsShiftJisTwinAndItsRefusalReachesTheErrorBox) {
  FillForConversion();
  WriteFile(dir.path() / "utf8.tbl", "\xEF\xBB\xBF" + korvel::cp932::ToUtf8(ReadDataFile("friends.tbl")));
  Edit("Edit1").SetText(InDir("utf8.tbl"));
  Click("Button2");
  EXPECT_FALSE(errorBox);
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile((dir.path() / "out.pdb").string())));

  fs::remove(dir.path() / "out.pdb");
  WriteFile(dir.path() / "cake.tbl", "1975/08/25 xx 太郎\n2000/01/01 xx 🎂\n");
  using korvel::messages::Language;
  for (const auto& [locale, language, expected] :
       {std::tuple{"C.UTF-8", Language::English,
                   u"line 2 of the source list \"$DIR/cake.tbl\" holds \"🎂\" (U+1F382), which code page 932 cannot "
                   u"hold"},
        {"ja_JP.UTF-8", Language::Japanese,
         u"変換元ファイル「$DIR/cake.tbl」の 2 行目に、コードページ 932 で表せない文字「🎂」(U+1F382) があります"}}) {
    const ScopedLocale scoped(locale);
    if (korvel::messages::UserLanguage() != language) continue;
    errorBox.reset();
    Edit("Edit1").SetText(InDir("cake.tbl"));
    Click("Button2");
    ASSERT_TRUE(errorBox) << locale;
    std::u16string message = expected;
    message.replace(message.find(u"$DIR/"), 5, vcl::FromPath(dir.path() / "").Utf16());
    EXPECT_EQ(errorBox->message, String(message)) << locale;
    EXPECT_FALSE(ExistsInDir("out.pdb")) << locale;
  }
}

TEST_F(TForm1Test, ExitButtonClosesTheWindow) {
  Click("Button3");
  EXPECT_FALSE(vcl::testing::IsVisible(*form));
}

}  // namespace
