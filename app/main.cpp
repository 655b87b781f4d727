// The Korvel Data Converter window program.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Unit1.h"
#include "app/command_line.h"
#include "convert/messages/messages.h"

using vcl::Application;

namespace {

// Said as the command-line programs say a failure.
vcl::String NoDisplayMessage() {
  namespace messages = korvel::messages;
  const messages::Language language = TerminalLanguage();
  return vcl::String::FromUtf8(messages::Text(
      language, messages::Msg::CliError,
      {{"program", "korvel-converter"}, {"message", messages::Text(language, messages::Msg::NoDisplay)}}));
}

// A test seam: with KORVEL_TEST_PRINT_FORM set, the program shows its window,
// prints each control's name and text ("Edit1<TAB>/home/me/friends.tbl") on
// standard output in UTF-8 and ends, so that a test of how the program was
// started ("Open with") reads what the window holds.
bool PrintedForTest(vcl::TForm& form) {
  if (std::getenv("KORVEL_TEST_PRINT_FORM") == nullptr) return false;
  form.Show();
  for (int index = 0; index < form.ComponentCount(); ++index) {
    if (const auto* control = dynamic_cast<const vcl::TControl*>(form.Components(index))) {
      const std::string line = control->Name().ToUtf8() + '\t' + control->Text().ToUtf8() + '\n';
      std::fwrite(line.data(), 1, line.size(), stdout);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const std::optional<int> status = AnswerWithoutWindow({argv + (argc > 0 ? 1 : 0), argv + argc})) return *status;
  try {
    vcl::TApplication application(argc, argv, NoDisplayMessage());
    try {
      Application->Initialize();
      using korvel::messages::Language;
      Application->SetLanguage(korvel::messages::UserLanguage() == Language::Japanese ? "ja" : "en");
      Application->SetTitle("Korvel Data Converter");
      Application->SetDesktopEntry("org.korvel.DataConverter");
      Application->SetIcon(vcl::TIcon::FromResource("MAINICON"));
      Application->CreateForm(Form1);
      // A list handed over: "Open with", an association, a file dropped on the program's icon.
      if (Application->ParamCount() >= 1) Form1->OpenSourceList(Application->ParamStr(1));
      if (PrintedForTest(*Form1)) return std::fflush(stdout) == 0 ? 0 : 1;
      Application->Run();
    } catch (const std::exception& error) {
      Application->ShowException(error);
    }
  } catch (const std::exception&) {
    // The window system could not start; it has said why itself.
  }
  return 0;
}
