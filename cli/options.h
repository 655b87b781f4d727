#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/option_table.h"
#include "convert/error.h"
#include "convert/messages/messages.h"
#include "korvel/version.h"

// What tbl2pdb and pdb2tbl share on their command lines: the option style, the
// exit statuses, and how a failure is said.
namespace korvel::cli {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsageError = 2;

// A command line that cannot be run: the catalogue's entry, and the option or
// word at fault or how many there were.
struct UsageError {
  messages::Msg id;
  std::string text{};
  std::size_t count = 0;
  std::string other{};  // {other}: the option that makes {option} do nothing
  // When set, the value's own failure, said instead of `id`.
  std::optional<ConvertError> cause{};
};

// Runs `take` on a value from the command line; its failure (a name that is
// not UTF-8, say) becomes a usage error.
template <class Take>
auto AsUsage(Take take) {
  try {
    return take();
  } catch (const ConvertError& error) {
    throw UsageError{error.Step(), {}, 0, {}, error};
  }
}

// The value of `choices` that `text` names; a usage error `unknown` naming
// `text` where none does.
template <typename Value, std::size_t Count>
Value ParseChoice(std::string_view text, const std::array<Choice<Value>, Count>& choices, messages::Msg unknown) {
  for (const Choice<Value>& choice : choices) {
    if (choice.word == text) return choice.value;
  }
  throw UsageError{unknown, std::string(text)};
}

// The operands of `line`, each wildcard expanded where the system leaves
// that to programs (ExpandWildcards); a usage error `none` when there are
// none, and NoFileMatches for a wildcard that matches no file.
std::vector<std::string> Operands(const CommandLine& line, messages::Msg none);

// Refuses an option that names one file's output (given: set) when several
// files were given: usage error `id`.
void RefuseOneFileOption(bool given, std::string_view option, std::size_t files, messages::Msg id);

// The line that heads one file's part of the output when several files
// print to it, as `ls` heads each folder: "friends.tbl:", after an empty
// line from the second on. Empty for a single file.
std::string FileHeading(std::string_view file, std::size_t index, std::size_t files);

// The sentence for a usage error; what the user typed is shown escaped.
std::string UsageMessage(messages::Language language, const UsageError& error);

// Says `message` on standard error as "PROGRAM: error: ...", and after a usage
// error how to get help; returns `exitCode`.
int ReportError(messages::Language language, std::string_view program, const std::string& message, int exitCode);

// Writes one line of a message to standard error, in the locale's character
// set (see StartProgram).
void SayOnStandardError(const std::string& line);

// Says `message` on standard error as "PROGRAM: warning: ...".
void ReportWarning(messages::Language language, std::string_view program, const std::string& message);

// Warns when the output file that was replaced had other names (hard links),
// which still name the old file.
void WarnOfOtherNames(messages::Language language, std::string_view program, const std::filesystem::path& output,
                      std::uint64_t names);

// Sets the user's locale, so that the system's reasons for failures come in
// their language too, and returns that language: English where the locale's
// character set is not UTF-8, which the Japanese texts need.
messages::Language StartProgram();

// Runs `work`; a failure that escapes it is said as "PROGRAM: error: ..." and
// gives the failure's exit status.
int ReportFailures(messages::Language language, std::string_view program, const std::function<int()>& work);

// Runs `each` on every file in turn, as ReportFailures does, so that one
// failure leaves the next file to be tried. Returns the worst status.
template <class Each>
int ForEachFile(messages::Language language, std::string_view program, std::size_t files, Each each) {
  int worst = 0;
  for (std::size_t k = 0; k < files; ++k) {
    worst = std::max(worst, ReportFailures(language, program, [&] { return each(k); }));
  }
  return worst;
}

// Writes `text` to standard output and returns 0, or says why it could not
// (a full disk, a closed pipe) and returns the failure's status.
int PrintAll(messages::Language language, std::string_view program, const std::string& text);

// A program's frame: its command line split by its table and taken by `parse`
// (which throws UsageError, and with --help or --version asks no operand),
// --help from the table, --version, and `run` for the rest.
template <class Options, class Parse, class Run>
int RunProgram(const ProgramDeclaration& declaration, const std::vector<std::string>& arguments, Parse parse, Run run) {
  const std::string_view program = declaration.name;
  const messages::Language language = StartProgram();
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  Options options;
  try {
    const CommandLine line = SplitCommandLine(args, declaration);
    options = parse(line);
    options.help = line.help;
    options.version = line.version;
  } catch (const UsageError& error) {
    return ReportError(language, program, UsageMessage(language, error), kExitUsageError);
  }
  if (options.help) return PrintAll(language, program, HelpText(language, declaration));
  if (options.version) return PrintAll(language, program, std::string(program) + " " + kVersion + "\n");
  return ReportFailures(language, program, [&] { return run(options, language); });
}

}  // namespace korvel::cli
