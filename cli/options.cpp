#include "cli/options.h"

#include <cerrno>
#include <clocale>
#include <exception>
#include <new>

#include "cli/console.h"
#include "convert/cp932.h"
#include "convert/error.h"
#include "convert/platform/language.h"

namespace korvel::cli {
namespace {

// False under a locale whose character set is not UTF-8 (EUC-JP, ASCII):
// messages are then English, with every byte beyond ASCII escaped.
bool gTerminalTakesUtf8 = true;

std::string ForTerminal(const std::string& text) {
  if (gTerminalTakesUtf8) return text;
  return cp932::EscapedBytes(text, [](unsigned char byte) { return byte < 0x80; });
}

}  // namespace

void SayOnStandardError(const std::string& line) { Printf(stderr, "%s\n", ForTerminal(line).c_str()); }

std::vector<std::string> Operands(const CommandLine& line, messages::Msg none) {
  if (line.operands.empty()) throw UsageError{none};
  std::vector<std::string> files;
  for (const std::string_view operand : line.operands) {
    const std::vector<std::string> matched = ExpandWildcards(operand);
    if (matched.empty()) throw UsageError{messages::Msg::NoFileMatches, std::string(operand)};
    files.insert(files.end(), matched.begin(), matched.end());
  }
  return files;
}

void RefuseOneFileOption(bool given, std::string_view option, std::size_t files, messages::Msg id) {
  if (given && files > 1) throw UsageError{id, std::string(option), files};
}

std::string FileHeading(std::string_view file, std::size_t index, std::size_t files) {
  if (files < 2) return "";
  return (index > 0 ? "\n" : "") + Printable(std::string(file)) + ":\n";
}

std::string UsageMessage(messages::Language language, const UsageError& error) {
  if (error.cause) return error.cause->Describe(language);
  // What the user typed may hold terminal controls: shown escaped.
  const std::string shown = Printable(error.text);
  return messages::Text(
      language, error.id,
      {{"option", shown}, {"text", shown}, {"count", std::to_string(error.count)}, {"other", error.other}});
}

int ReportError(messages::Language language, std::string_view program, const std::string& message, int exitCode) {
  const std::string name(program);
  const std::string line = messages::Text(language, messages::Msg::CliError, {{"program", name}, {"message", message}});
  SayOnStandardError(line);
  if (exitCode == kExitUsageError)
    SayOnStandardError(messages::Text(language, messages::Msg::CliTryHelp, {{"program", name}}));
  return exitCode;
}

void ReportWarning(messages::Language language, std::string_view program, const std::string& message) {
  const std::string line =
      messages::Text(language, messages::Msg::CliWarning, {{"program", std::string(program)}, {"message", message}});
  SayOnStandardError(line);
}

void WarnOfOtherNames(messages::Language language, std::string_view program, const std::filesystem::path& output,
                      std::uint64_t names) {
  if (names < 2) return;
  ReportWarning(language, program,
                messages::Text(language, messages::Msg::OutputHadOtherNames,
                               {{"path", ShownPath(output)}, {"count", std::to_string(names)}}));
}

messages::Language StartProgram() {
  std::setlocale(LC_CTYPE, "");
  gTerminalTakesUtf8 = platform::LocaleTakesUtf8();
  return gTerminalTakesUtf8 ? messages::UserLanguage() : messages::Language::English;
}

int PrintAll(messages::Language language, std::string_view program, const std::string& text) {
  errno = 0;
  if (Write(stdout, text) && std::fflush(stdout) == 0) return 0;
  const std::error_code reason(errno != 0 ? errno : EIO, std::generic_category());
  return ReportError(language, program,
                     ConvertError(messages::Msg::CannotWriteStandardOutput, {.reason = reason}).Describe(language),
                     kExitFailure);
}

int ReportFailures(messages::Language language, std::string_view program, const std::function<int()>& work) {
  try {
    return work();
  } catch (const ConvertError& error) {
    return ReportError(language, program, error.Describe(language), kExitFailure);
  } catch (const std::bad_alloc&) {
    // What failed had taken the memory; it is free again to say so.
    return ReportError(language, program, messages::Text(language, messages::Msg::NotEnoughMemory), kExitFailure);
  } catch (const std::exception& error) {
    return ReportError(language, program, error.what(), kExitFailure);
  }
}

}  // namespace korvel::cli
