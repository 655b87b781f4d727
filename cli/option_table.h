#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/messages/messages.h"

// The options of a program, declared once: the table drives the parsing of
// its command line, its --help and its bash completion, and a test holds its
// manual page to it.
namespace korvel::cli {

// What the bash completion offers for a value or an operand.
// SourceFiles: what tbl2pdb reads and pdb2tbl writes (lists, vCard, iCalendar
// and CSV files).
enum class Completion { Nothing, Choices, SourceFiles, DatabaseFiles };

// A word that an option's value may be and what it means. A program's table
// of them both parses the value (ParseChoice) and gives the completion its
// words (ChoiceWords), so that the two never differ.
template <typename Value>
struct Choice {
  std::string_view word;
  Value value;
};

// The words of `choices`, space-separated, with a zero byte after them.
template <const auto& choices>
inline constexpr auto kChoiceWords = [] {
  constexpr std::size_t bytes = [] {
    std::size_t count = 0;
    for (const auto& choice : choices) count += choice.word.size() + 1;
    return count;
  }();
  std::array<char, bytes> words{};
  std::size_t at = 0;
  for (const auto& choice : choices) {
    if (at != 0) words[at++] = ' ';
    for (const char c : choice.word) words[at++] = c;
  }
  return words;
}();
template <const auto& choices>
constexpr std::string_view ChoiceWords() {
  return {kChoiceWords<choices>.data(), kChoiceWords<choices>.size() - 1};
}

struct OptionDeclaration {
  int id;                      // the program's own name for the option
  std::string_view shortName;  // "-k", or empty
  std::string_view longName;   // "--kind"
  // The value's name in --help (KIND, NAME, PATH); none for a flag.
  std::optional<messages::Msg> valueName;
  messages::Msg description;  // its lines in --help; later lines are indented
  Completion completion = Completion::Nothing;
  std::string_view choices = {};  // Completion::Choices: the values, space-separated

  bool TakesValue() const { return valueName.has_value(); }
};

struct ProgramDeclaration {
  std::string_view name;
  messages::Msg usage;  // the synopsis and what the program does, before the options
  std::span<const OptionDeclaration> options;
  Completion operands;
};

// The options that every program has, after its own; their ids are these.
inline constexpr int kHelpOption = -1;
inline constexpr int kVersionOption = -2;
std::span<const OptionDeclaration> CommonOptions();

// A command line, split by a program's table: its options in order with their
// values, and its operands (words that are not options: "-", and all after "--").
struct CommandLine {
  struct Option {
    int id;
    std::string value;
  };
  std::vector<Option> options;
  std::vector<std::string_view> operands;
  bool help = false;
  bool version = false;
};

// Takes "-x", "--long", and with a value "-x VALUE", "--long VALUE" and
// "--long=VALUE"; the system's help switch too (IsSystemHelpSwitch). Throws UsageError for a
// missing value or an unknown option.
CommandLine SplitCommandLine(const std::vector<std::string_view>& args, const ProgramDeclaration& program);

// --help: the usage text, then a line or more for each option.
std::string HelpText(messages::Language language, const ProgramDeclaration& program);

// The bash completion script of the program.
std::string BashCompletion(const ProgramDeclaration& program);

}  // namespace korvel::cli
