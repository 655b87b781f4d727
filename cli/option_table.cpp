#include "cli/option_table.h"

#include <array>
#include <initializer_list>

#include "cli/help_switch.h"
#include "cli/options.h"
#include "convert/cp932.h"

namespace korvel::cli {
namespace {

using messages::Msg;

constexpr std::array kCommon = {
    OptionDeclaration{kHelpOption, "-h", "--help", std::nullopt, Msg::OptionHelp},
    OptionDeclaration{kVersionOption, "", "--version", std::nullopt, Msg::OptionVersion},
};

// Where the descriptions in --help begin, in columns of a terminal.
constexpr std::size_t kDescriptionColumn = 21;

// Columns on a terminal: East Asian wide characters take two.
std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t width = 0;
  while (!utf8.empty()) {
    const auto [code, length] = cp932::DecodeUtf8(utf8);
    utf8.remove_prefix(length);
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6);
    width += wide ? 2 : 1;
  }
  return width;
}

// "  -k, --kind KIND    birthday ...": the names, then the description's
// lines, each after the first indented to its column. Names too wide for the
// column have the description begin on the next line.
std::string HelpLines(messages::Language language, const OptionDeclaration& option) {
  std::string names = option.shortName.empty() ? "      " : "  " + std::string(option.shortName) + ", ";
  names += option.longName;
  if (option.valueName) names += " " + messages::Text(language, *option.valueName);
  const std::size_t width = DisplayWidth(names);
  const bool fits = width + 2 <= kDescriptionColumn;
  std::string lines = names + (fits ? std::string(kDescriptionColumn - width, ' ') : "\n");
  const std::string description = messages::Text(language, option.description);
  for (std::size_t start = 0; start < description.size();) {
    const std::size_t end = description.find('\n', start);
    if (start > 0 || !fits) lines += std::string(kDescriptionColumn, ' ');
    lines += description.substr(start, end == std::string::npos ? std::string::npos : end - start);
    lines += '\n';
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

template <typename Visit>
void ForEachOption(const ProgramDeclaration& program, Visit visit) {
  for (const OptionDeclaration& option : program.options) visit(option);
  for (const OptionDeclaration& option : kCommon) visit(option);
}

// Matches args[i] against `option`, moving i past a value.
bool Takes(const OptionDeclaration& option, const std::vector<std::string_view>& args, std::size_t& i,
           std::string& value) {
  const std::string_view arg = args[i];
  if (!option.TakesValue()) return arg == option.longName || (!option.shortName.empty() && arg == option.shortName);
  const std::string_view longName = option.longName;
  if (arg.size() > longName.size() && arg.substr(0, longName.size()) == longName && arg[longName.size()] == '=') {
    value = arg.substr(longName.size() + 1);
    return true;
  }
  if (arg != longName && (option.shortName.empty() || arg != option.shortName)) return false;
  if (i + 1 >= args.size()) throw UsageError{Msg::OptionNeedsValue, std::string(arg)};
  value = args[++i];
  return true;
}

std::string BashWords(const ProgramDeclaration& program) {
  std::string words;
  ForEachOption(program, [&](const OptionDeclaration& option) {
    for (const std::string_view name : {option.shortName, option.longName}) {
      if (name.empty()) continue;
      if (!words.empty()) words += ' ';
      words += name;
    }
  });
  return words;
}

std::string BashCaseNames(const OptionDeclaration& option) {
  return option.shortName.empty() ? std::string(option.longName)
                                  : std::string(option.shortName) + " | " + std::string(option.longName);
}

// The files of the extensions `patterns` and the folders, `typed` being typed.
std::string FileReplies(std::initializer_list<std::string_view> patterns, const std::string& typed,
                        const std::string& in) {
  std::string listed;
  for (const std::string_view pattern : patterns) {
    listed += "compgen -f -X '!*." + std::string(pattern) + "' -- \"" + typed + "\"; ";
  }
  return in + "mapfile -t COMPREPLY < <(" + listed + "compgen -d -- \"" + typed + "\")\n" + in +
         "compopt -o filenames\n";
}

// The commands that fill COMPREPLY for `what`, `word` being typed; indented by `indent`.
std::string BashReplies(Completion what, std::string_view choices, std::string_view word, std::string_view indent) {
  const std::string in(indent);
  const std::string typed(word);
  switch (what) {
    case Completion::Nothing:
      return "";
    case Completion::Choices:
      return in + "mapfile -t COMPREPLY < <(compgen -W '" + std::string(choices) + "' -- \"" + typed + "\")\n";
    case Completion::SourceFiles:
      return FileReplies({"[tT][bB][lL]", "[vV][cC][fF]", "[iI][cC][sS]", "[cC][sS][vV]"}, typed, in);
    case Completion::DatabaseFiles:
      return FileReplies({"[pP][dD][bB]"}, typed, in);
  }
  return "";
}

}  // namespace

std::span<const OptionDeclaration> CommonOptions() { return kCommon; }

CommandLine SplitCommandLine(const std::vector<std::string_view>& args, const ProgramDeclaration& program) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Before the operands are told apart: "/?" does not start with "-".
    if (!optionsEnded && IsSystemHelpSwitch(arg)) {
      line.help = true;
      continue;
    }
    if (optionsEnded || arg == "-" || arg.empty() || arg.front() != '-') {
      line.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    bool taken = false;
    ForEachOption(program, [&](const OptionDeclaration& option) {
      std::string value;
      if (taken || !Takes(option, args, i, value)) return;
      taken = true;
      if (option.id == kHelpOption) {
        line.help = true;
      } else if (option.id == kVersionOption) {
        line.version = true;
      } else {
        line.options.push_back({option.id, std::move(value)});
      }
    });
    if (!taken) throw UsageError{Msg::UnknownOption, std::string(arg)};
  }
  return line;
}

std::string HelpText(messages::Language language, const ProgramDeclaration& program) {
  std::string text = messages::Text(language, program.usage);
  ForEachOption(program, [&](const OptionDeclaration& option) { text += HelpLines(language, option); });
  return text;
}

std::string BashCompletion(const ProgramDeclaration& program) {
  const std::string name(program.name);
  std::string script = "# Bash completion for " + name + ", generated from its option table.\n_" + name + "() {\n";
  script += "  local cur prev\n  cur=${COMP_WORDS[COMP_CWORD]}\n  prev=${COMP_WORDS[COMP_CWORD - 1]}\n";
  // Bash cuts "--kind=a" at the "=" into "--kind", "=" and "a": the value
  // after an option's "=" is completed as the value after the option.
  script +=
      "  if [[ $cur == = ]]; then\n    cur=\n  elif [[ $prev == = ]]; then\n"
      "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n  fi\n";
  script += "  case $prev in\n";
  ForEachOption(program, [&](const OptionDeclaration& option) {
    if (!option.TakesValue()) return;
    script += "    " + BashCaseNames(option) + ")\n";
    script += BashReplies(option.completion, option.choices, "$cur", "      ");
    script += "      return\n      ;;\n";
  });
  script += "  esac\n  case $cur in\n";
  ForEachOption(program, [&](const OptionDeclaration& option) {
    if (option.completion != Completion::Choices) return;
    script += "    " + std::string(option.longName) + "=*)\n";
    script += BashReplies(option.completion, option.choices, "${cur#*=}", "      ");
    script += "      ;;\n";
  });
  script += "    -*)\n" + BashReplies(Completion::Choices, BashWords(program), "$cur", "      ") + "      ;;\n";
  script += "    *)\n" + BashReplies(program.operands, {}, "$cur", "      ") + "      ;;\n";
  script += "  esac\n}\ncomplete -F _" + name + " " + name + "\n";
  return script;
}

}  // namespace korvel::cli
