#include "app/Unit1.h"

#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "convert/conversion.h"
#include "convert/cp932.h"
#include "convert/error.h"
#include "convert/format/palm_db.h"
#include "convert/messages/messages.h"
#include "convert/platform/files.h"
#include "convert/platform/paths.h"
#include "convert/text.h"
#include "vcl/SysUtils.h"

using vcl::String;
using vcl::TComponent;
using vcl::TObject;

TForm1* Form1 = nullptr;

String IdleCaption() {
  return String::FromUtf8(korvel::messages::Text(korvel::messages::UserLanguage(), korvel::messages::Msg::IdleCaption));
}

namespace {

using namespace vcl;

template <class Control>
Control* Place(TForm1* form, const char* name, int left, int top, int width, int height) {
  auto* control = new Control(form);
  control->SetName(name);
  control->SetBounds(left, top, width, height);
  return control;
}

// The window as the designer laid it out. Controls are created in tab order,
// and a group frame lies under the controls placed over it.
void LoadDesign(TForm1* form) {
  form->SetName("Form1");
  form->SetCaption("Korvel Data Converter  Ver.1.0");
  form->SetBorderStyle(TFormBorderStyle::bsSingle);
  form->SetClientSize(285, 185);
  form->SetPosition(192, 100);
  form->SetColor(clBtnFace);
  form->SetFont("ＭＳ Ｐゴシック", 12, "IPAPGothic");
  form->SetIcon(TIcon::FromResource("MAINICON"));

  form->Panel1 = Place<TPanel>(form, "Panel1", 4, 160, 277, 21);
  form->Panel1->SetBevelInner(TPanelBevel::bvLowered);
  form->Panel1->SetCaption(IdleCaption());
  form->Edit1 = Place<TEdit>(form, "Edit1", 48, 8, 169, 20);
  form->Button1 = Place<TButton>(form, "Button1", 224, 8, 55, 21);
  form->Button1->SetCaption("選択...");
  form->RadioGroup1 = Place<TRadioGroup>(form, "RadioGroup1", 8, 36, 137, 81);
  form->RadioGroup1->SetCaption("データの種類");
  form->RadioButton1 = Place<TRadioButton>(form, "RadioButton1", 24, 52, 113, 17);
  form->RadioButton1->SetCaption("誕生日データ");
  form->RadioButton2 = Place<TRadioButton>(form, "RadioButton2", 24, 72, 113, 17);
  form->RadioButton2->SetCaption("記念日データ");
  form->RadioButton3 = Place<TRadioButton>(form, "RadioButton3", 24, 92, 113, 17);
  form->RadioButton3->SetCaption("その他のデータ");
  form->RadioButton3->SetEnabled(false);
  form->Button2 = Place<TButton>(form, "Button2", 4, 128, 185, 25);
  form->Button2->SetCaption("変換実行");
  form->Button3 = Place<TButton>(form, "Button3", 196, 128, 85, 25);
  form->Button3->SetCaption("終了");
  form->Edit2 = Place<TEdit>(form, "Edit2", 152, 52, 125, 20);
  form->Edit2->SetMaxLength(31);
  form->Edit2->SetText("Korvel_DefultDat");
  form->Edit3 = Place<TEdit>(form, "Edit3", 152, 100, 121, 20);
  form->Edit3->SetText("korvel_default.pdb");
  form->Label1 = Place<TLabel>(form, "Label1", 8, 12, 36, 12);
  form->Label1->SetCaption("変換元");
  form->Label2 = Place<TLabel>(form, "Label2", 152, 36, 76, 12);
  form->Label2->SetCaption("PalmでのDB名");
  form->Label3 = Place<TLabel>(form, "Label3", 152, 84, 115, 12);
  form->Label3->SetCaption("出力ファイル名(Win上)");
  form->OpenDialog1 = new TOpenDialog(form);
  form->OpenDialog1->SetName("OpenDialog1");
  form->OpenDialog1->SetFilter("ZELVIOデータファイル(*.tbl)|*.tbl|全てのファイル(*.*)|*.*");

  form->Button1->OnClick = [form](TObject* sender) { form->Button1Click(sender); };
  form->Button2->OnClick = [form](TObject* sender) { form->Button2Click(sender); };
  form->Button3->OnClick = [form](TObject* sender) { form->Button3Click(sender); };
  // Of several files dropped at once, the first, as of several on the command line.
  form->SetOnDropFiles([form](TObject*, const std::vector<String>& files) {
    if (!files.empty()) form->OpenSourceList(files.front());
  });
}

korvel::DataKind SelectedKind(const TForm1& form) {
  if (form.RadioButton1->Checked()) return korvel::DataKind::Birthday;
  if (form.RadioButton2->Checked()) return korvel::DataKind::Anniversary;
  return korvel::DataKind::Other;
}

// Window texts leave the window here: the database name as code page 932
// bytes, paths as the system's own (ToPath). A name that rides as a file
// name's bytes gives those bytes, as the command line takes them.
std::string DbNameBytes(const String& name) {
  return korvel::cp932::FromFileName(korvel::cp932::FileNameFromUtf16(name.Utf16()));
}

// A path pasted as the system's file manager copies it (in quotes, or as an
// address) names its file; any other text stays as it is, even where it holds
// a name that is not UTF-8.
String SourcePath(const TEdit& edit) {
  const String typed = edit.Text();
  const std::string utf8 = typed.ToUtf8();
  const std::string path = korvel::platform::PathFromPastedText(utf8);
  return path == utf8 ? typed : String::FromUtf8(path);
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  LoadDesign(this);
  RadioButton1->SetChecked(true);
}

void TForm1::Button1Click(TObject*) {
  if (!OpenDialog1->Execute()) return;
  TakeSourceList(OpenDialog1->FileName());
}

void TForm1::TakeSourceList(const String& path) {
  Edit1->SetText(path);
  // A file chosen by its short (8.3) name still gives the names of its long one.
  const String longName = FromPath(korvel::platform::LongName(ToPath(Edit1->Text())));
  const String name = ChangeFileExt(ExtractFileName(longName), "");
  // A code page 932 name shows its characters; the output keeps its bytes.
  Edit2->SetText(ReadableName(name));
  Edit3->SetText(name + ".pdb");
}

// The dialog makes the chosen file's folder the current one, where the output
// then lands, and opens at that file the next time: a list handed over does so too.
void TForm1::OpenSourceList(const String& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(ToPath(path), error);
  if (error) return;
  std::filesystem::current_path(absolute.parent_path(), error);
  OpenDialog1->SetFileName(FromPath(absolute));
  TakeSourceList(FromPath(absolute));
}

void TForm1::Button2Click(TObject*) {
  const String source = SourcePath(*Edit1);
  const String name = Edit2->Text();
  const String output = Edit3->Text();
  if (source.IsEmpty() || name.IsEmpty() || output.IsEmpty()) return;

  try {
    const korvel::ConversionRequest request{ToPath(source), DbNameBytes(name), ToPath(output), SelectedKind(*this)};
    korvel::Convert(request, [this](korvel::RunStage stage) {
      Panel1->SetCaption(stage == korvel::RunStage::Started ? String("Now Processing...") : IdleCaption());
      Panel1->Repaint();
    });
  } catch (const korvel::ConvertError& error) {
    // The error box shows what() as it stands: here, the sentence in the user's language.
    throw std::runtime_error(error.Describe(korvel::messages::UserLanguage()));
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(
        korvel::messages::Text(korvel::messages::UserLanguage(), korvel::messages::Msg::NotEnoughMemory));
  }
}

void TForm1::Button3Click(TObject*) { Close(); }

void TForm1::WriteDbHeader(korvel::ByteSink& out, std::uint16_t recordCount) {
  korvel::WriteDbHeader(out, recordCount, korvel::ShortenDbName(DbNameBytes(Edit2->Text())), SelectedKind(*this));
}

std::uint32_t TForm1::ReverseBytes(std::uint32_t value, int count) { return korvel::ReverseBytes(value, count); }
