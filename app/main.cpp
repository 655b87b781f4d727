// The Korvel Data Converter window program.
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
      Application->Run();
    } catch (const std::exception& error) {
      Application->ShowException(error);
    }
  } catch (const std::exception&) {
    // The window system could not start; it has said why itself.
  }
  return 0;
}
