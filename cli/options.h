#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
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
};

// Matches "-x VALUE", "--long VALUE" and "--long=VALUE" at args[i], moving i
// past the value; throws UsageError when the value is missing.
bool TakeValue(const std::vector<std::string_view>& args, std::size_t& i, std::string_view shortName,
               std::string_view longName, std::string& value);

// What every program's command line has: the operands (words that are not
// options: "-", and all after "--"), and whether --help or --version was asked.
struct CommandLine {
  std::vector<std::string_view> operands;
  bool help = false;
  bool version = false;
};

// Takes the program's own options with `takeOption`, which looks at args[i]
// (moving i past a value, through TakeValue) and says whether it was one;
// -h/--help and --version are taken here, and any other option is a usage error.
CommandLine SplitCommandLine(const std::vector<std::string_view>& args,
                             const std::function<bool(const std::vector<std::string_view>&, std::size_t&)>& takeOption);

// The one operand of `line`; a usage error `none` or `tooMany` otherwise.
std::string_view OneOperand(const CommandLine& line, messages::Msg none, messages::Msg tooMany);

// The sentence for a usage error; what the user typed is shown escaped.
std::string UsageMessage(messages::Language language, const UsageError& error);

// Says `message` on standard error as "PROGRAM: error: ...", and after a usage
// error how to get help; returns `exitCode`.
int ReportError(messages::Language language, std::string_view program, const std::string& message, int exitCode);

// Code page 932 bytes for the terminal, as UTF-8: neither undecodable bytes
// nor control bytes, which could drive it, raw.
std::string ShownText(std::string_view bytes);

// Sets the user's locale, so that the system's reasons for failures come in
// their language too, and returns that language.
messages::Language StartProgram();

// Runs `work`; a failure that escapes it is said as "PROGRAM: error: ..." and
// gives the failure's exit status.
int ReportFailures(messages::Language language, std::string_view program, const std::function<int()>& work);

// A program's frame: its options parsed by `parse` (which throws UsageError),
// --help with the catalogue's `usage` text, --version, and `run` for the rest.
template <class Options, class Parse, class Run>
int RunProgram(std::string_view program, messages::Msg usage, const std::vector<std::string>& arguments, Parse parse,
               Run run) {
  const messages::Language language = StartProgram();
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  Options options;
  try {
    options = parse(args);
  } catch (const UsageError& error) {
    return ReportError(language, program, UsageMessage(language, error), kExitUsageError);
  }
  if (options.help) {
    Write(stdout, messages::Text(language, usage));
    return 0;
  }
  if (options.version) {
    Printf(stdout, "%.*s %s\n", static_cast<int>(program.size()), program.data(), kVersion);
    return 0;
  }
  return ReportFailures(language, program, [&] { return run(options, language); });
}

}  // namespace korvel::cli
