#include "app/command_line.h"

#include <cstdio>
#include <string>

#include "cli/help_switch.h"
#include "convert/messages/messages.h"
#include "korvel/version.h"

std::optional<int> AnswerWithoutWindow(const std::vector<std::string_view>& args) {
  for (const std::string_view arg : args) {
    if (arg == "--") break;
    std::string text;
    if (arg == "-h" || arg == "--help" || korvel::cli::IsSystemHelpSwitch(arg)) {
      using korvel::messages::Msg;
      text = korvel::messages::Text(korvel::messages::UserLanguage(), Msg::KorvelConverterUsage);
    } else if (arg == "--version") {
      text = std::string("korvel-converter ") + korvel::kVersion + "\n";
    } else {
      continue;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
  }
  return std::nullopt;
}
