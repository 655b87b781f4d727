#include "app/command_line.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <string>
#include <system_error>

#include "cli/console.h"
#include "cli/help_switch.h"
#include "convert/error.h"
#include "convert/platform/language.h"
#include "korvel/version.h"

namespace messages = korvel::messages;
using messages::Msg;

korvel::messages::Language TerminalLanguage() {
  // The user's character set is asked for and the program's locale left as
  // it was, for the window system to set as it sees fit.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = korvel::platform::LocaleTakesUtf8();
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8 ? messages::UserLanguage() : messages::Language::English;
}

namespace {

int Print(messages::Language language, const std::string& text) {
  errno = 0;
  if (korvel::cli::WriteFromWindowProgram(text, "Korvel Data Converter")) return 0;
  const std::error_code reason(errno != 0 ? errno : EIO, std::generic_category());
  const std::string message =
      korvel::ConvertError(Msg::CannotWriteStandardOutput, {.reason = reason}).Describe(language);
  const std::string line =
      messages::Text(language, Msg::CliError, {{"program", "korvel-converter"}, {"message", message}});
  std::fprintf(stderr, "%s\n", line.c_str());
  return 1;
}

}  // namespace

std::optional<int> AnswerWithoutWindow(const std::vector<std::string_view>& args) {
  for (const std::string_view arg : args) {
    if (arg == "--") break;
    const bool help = arg == "-h" || arg == "--help" || korvel::cli::IsSystemHelpSwitch(arg);
    if (!help && arg != "--version") continue;
    // The program ends after its answer: the user's locale, for the system's reasons too.
    std::setlocale(LC_ALL, "");
    const messages::Language language = TerminalLanguage();
    return Print(language, help ? messages::Text(language, Msg::KorvelConverterUsage)
                                : std::string("korvel-converter ") + korvel::kVersion + "\n");
  }
  return std::nullopt;
}
