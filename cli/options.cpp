#include "cli/options.h"

#include <clocale>
#include <exception>

#include "cli/console.h"
#include "convert/cp932.h"
#include "convert/error.h"

namespace korvel::cli {

bool TakeValue(const std::vector<std::string_view>& args, std::size_t& i, std::string_view shortName,
               std::string_view longName, std::string& value) {
  const std::string_view arg = args[i];
  if (arg.size() > longName.size() && arg.substr(0, longName.size()) == longName && arg[longName.size()] == '=') {
    value = arg.substr(longName.size() + 1);
    return true;
  }
  if (arg != shortName && arg != longName) return false;
  if (i + 1 >= args.size()) throw UsageError{messages::Msg::OptionNeedsValue, std::string(arg)};
  value = args[++i];
  return true;
}

CommandLine SplitCommandLine(
    const std::vector<std::string_view>& args,
    const std::function<bool(const std::vector<std::string_view>&, std::size_t&)>& takeOption) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg.front() != '-') {
      line.operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (takeOption(args, i)) {
      continue;
    } else if (arg == "-h" || arg == "--help") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else {
      throw UsageError{messages::Msg::UnknownOption, std::string(arg)};
    }
  }
  return line;
}

std::string_view OneOperand(const CommandLine& line, messages::Msg none, messages::Msg tooMany) {
  if (line.operands.empty()) throw UsageError{none};
  if (line.operands.size() > 1) throw UsageError{tooMany, "", line.operands.size()};
  return line.operands.front();
}

std::string UsageMessage(messages::Language language, const UsageError& error) {
  // What the user typed may hold terminal controls: shown escaped.
  const std::string shown = Printable(error.text);
  return messages::Text(language, error.id,
                        {{"option", shown}, {"text", shown}, {"count", std::to_string(error.count)}});
}

int ReportError(messages::Language language, std::string_view program, const std::string& message, int exitCode) {
  const std::string name(program);
  const std::string line = messages::Text(language, messages::Msg::CliError, {{"program", name}, {"message", message}});
  Printf(stderr, "%s\n", line.c_str());
  if (exitCode == kExitUsageError) {
    Printf(stderr, "%s\n", messages::Text(language, messages::Msg::CliTryHelp, {{"program", name}}).c_str());
  }
  return exitCode;
}

std::string ShownText(std::string_view bytes) { return Printable(cp932::ToUtf8(bytes)); }

messages::Language StartProgram() {
  std::setlocale(LC_ALL, "");
  return messages::UserLanguage();
}

int ReportFailures(messages::Language language, std::string_view program, const std::function<int()>& work) {
  try {
    return work();
  } catch (const ConvertError& error) {
    return ReportError(language, program, error.Describe(language), kExitFailure);
  } catch (const std::exception& error) {
    return ReportError(language, program, error.what(), kExitFailure);
  }
}

}  // namespace korvel::cli
