// tbl2pdb: the converter for scripts and batch use.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "convert/conversion.h"
#include "convert/cp932.h"
#include "convert/error.h"
#include "convert/file_names.h"
#include "convert/messages/messages.h"
#include "convert/text.h"
#include "korvel/version.h"

namespace {

constexpr int kExitConversionError = 1;
constexpr int kExitUsageError = 2;

namespace messages = korvel::messages;
using messages::Msg;

// A command line that cannot be run: the catalogue's entry, and the option or
// word at fault or how many there were.
struct UsageError {
  Msg id;
  std::string text{};
  std::size_t count = 0;
};

struct Options {
  korvel::DataKind kind = korvel::DataKind::Birthday;
  std::optional<std::string> name;
  std::optional<std::string> output;
  std::string source;
  bool list = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
};

korvel::DataKind ParseKind(std::string_view text) {
  if (text == "birthday") return korvel::DataKind::Birthday;
  if (text == "anniversary") return korvel::DataKind::Anniversary;
  throw UsageError{Msg::UnknownKind, std::string(text)};
}

// Matches "-x VALUE", "--long VALUE" and "--long=VALUE".
bool TakeValue(const std::vector<std::string_view>& args, std::size_t& i, std::string_view shortName,
               std::string_view longName, std::string& value) {
  const std::string_view arg = args[i];
  if (arg.size() > longName.size() && arg.substr(0, longName.size()) == longName && arg[longName.size()] == '=') {
    value = arg.substr(longName.size() + 1);
    return true;
  }
  if (arg != shortName && arg != longName) return false;
  if (i + 1 >= args.size()) throw UsageError{Msg::OptionNeedsValue, std::string(arg)};
  value = args[++i];
  return true;
}

constexpr std::string_view kStandardStream = "-";

// Names that can only fail, refused before anything is read or written.
void RefuseEmptyNames(const Options& options) {
  if (options.source.empty()) throw UsageError{Msg::SourceNameEmpty};
  if (options.output && options.output->empty()) throw UsageError{Msg::OutputNameEmpty};
  if (options.list) return;
  if (options.source == kStandardStream) {
    if (!options.name) throw UsageError{Msg::StandardInputNeedsName};
    if (!options.output) throw UsageError{Msg::StandardInputNeedsOutput};
  } else if (!options.name && korvel::DefaultDbName(options.source).empty()) {
    throw UsageError{Msg::FileNameGivesEmptyName, std::string(korvel::FileNamePart(options.source))};
  }
}

Options ParseOptions(const std::vector<std::string_view>& args) {
  Options options;
  std::vector<std::string_view> sources;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::string value;
    if (optionsEnded || arg == "-" || arg.empty() || arg.front() != '-') {
      sources.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (TakeValue(args, i, "-k", "--kind", value)) {
      options.kind = ParseKind(value);
    } else if (TakeValue(args, i, "-n", "--name", value)) {
      options.name = value;
    } else if (TakeValue(args, i, "-o", "--output", value)) {
      options.output = value;
    } else if (arg == "-v" || arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--list") {
      options.list = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      throw UsageError{Msg::UnknownOption, std::string(arg)};
    }
  }
  if (options.help || options.version) return options;
  if (sources.empty()) throw UsageError{Msg::NoSource};
  if (sources.size() > 1) throw UsageError{Msg::OneSourceAtATime, "", sources.size()};
  options.source = sources.front();
  RefuseEmptyNames(options);
  return options;
}

std::string SourceFolder(std::string_view source) {
  return std::string(source.substr(0, source.size() - korvel::FileNamePart(source).size()));
}

// `bytes` with each byte that `shows` refuses written as \xNN.
template <typename Shows>
std::string Escaped(std::string_view bytes, Shows shows) {
  std::string shown;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    if (shows(value)) {
      shown += byte;
    } else {
      shown += korvel::cp932::EscapedByte(value);
    }
  }
  return shown;
}

std::string ShownYear(const korvel::YearBytes& year) {
  return Escaped(std::string_view(year.data(), year.size()),
                 [](unsigned char byte) { return byte >= 0x20 && byte < 0x7F; });
}

// A record's text for a terminal: control bytes, which could drive it, are
// shown as \xNN, as bytes that are not code page 932 are.
std::string ShownText(std::string_view text) {
  return Escaped(korvel::cp932::ToUtf8(text), [](unsigned char byte) { return byte >= 0x20 && byte != 0x7F; });
}

void ListRecords(const Options& options) {
  const auto print = [](const korvel::RecordView& record) {
    korvel::cli::Printf(stdout, "%s/%02u/%02u %s\n", ShownYear(record.year).c_str(), record.month, record.day,
                        ShownText(record.text).c_str());
  };
  korvel::ForEachRecord(korvel::cli::PathOf(options.source), options.kind, print, true);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw korvel::ConvertError(Msg::CannotWriteList, {.reason = std::error_code(errno, std::generic_category())});
  }
}

void ConvertSource(const Options& options, messages::Language language) {
  korvel::ConversionRequest request;
  request.sourcePath = korvel::cli::PathOf(options.source);
  request.kind = options.kind;
  request.dashIsStandardStream = true;
  // Names arrive as UTF-8 (the terminal's encoding, and this system's file names).
  request.databaseName = options.name ? korvel::cp932::FromUtf8(*options.name)
                                      : korvel::cp932::FromFileName(korvel::DefaultDbName(options.source));
  request.outputPath = korvel::cli::PathOf(
      options.output.value_or(SourceFolder(options.source) + korvel::DefaultOutputName(options.source)));
  const korvel::ConversionSummary written = korvel::Convert(request);
  // On standard error, so that a database written to standard output stays whole.
  if (options.verbose) {
    const std::string line = messages::CountedText(
        language, Msg::WroteDatabase, written.records,
        {{"path", korvel::ShownPath(request.outputPath)}, {"name", korvel::cp932::ToUtf8(written.databaseName)}});
    korvel::cli::Printf(stderr, "%s\n", line.c_str());
  }
}

int ReportError(messages::Language language, const std::string& message, int exitCode) {
  const std::string line = messages::Text(language, Msg::CliError, {{"program", "tbl2pdb"}, {"message", message}});
  korvel::cli::Printf(stderr, "%s\n", line.c_str());
  if (exitCode == kExitUsageError) {
    korvel::cli::Printf(stderr, "%s\n", messages::Text(language, Msg::CliTryHelp, {{"program", "tbl2pdb"}}).c_str());
  }
  return exitCode;
}

std::string UsageMessage(messages::Language language, const UsageError& error) {
  // What the user typed may hold terminal controls: shown escaped.
  const std::string shown = korvel::Printable(error.text);
  return messages::Text(language, error.id,
                        {{"option", shown}, {"text", shown}, {"count", std::to_string(error.count)}});
}

}  // namespace

int korvel::cli::Main(const std::vector<std::string>& arguments) {
  // The user's locale, so that the system's reasons for failures come in their language.
  std::setlocale(LC_ALL, "");
  const messages::Language language = messages::UserLanguage();
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  Options options;
  try {
    options = ParseOptions(args);
  } catch (const UsageError& error) {
    return ReportError(language, UsageMessage(language, error), kExitUsageError);
  }
  if (options.help) {
    korvel::cli::Write(stdout, messages::Text(language, Msg::Tbl2pdbUsage));
    return 0;
  }
  if (options.version) {
    korvel::cli::Printf(stdout, "tbl2pdb %s\n", korvel::kVersion);
    return 0;
  }
  try {
    if (options.list) {
      ListRecords(options);
    } else {
      ConvertSource(options, language);
    }
  } catch (const korvel::ConvertError& error) {
    return ReportError(language, error.Describe(language), kExitConversionError);
  } catch (const std::exception& error) {
    return ReportError(language, error.what(), kExitConversionError);
  }
  return 0;
}
