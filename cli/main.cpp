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

constexpr const char* kUsage =
    "Usage: tbl2pdb [-k|--kind birthday|anniversary] [-n|--name NAME] [-o|--output PATH] [-v|--verbose] [--list]\n"
    "               SOURCE\n"
    "\n"
    "Converts a dated source list (*.tbl, Shift-JIS) into a Palm database (.pdb).\n"
    "\n"
    "  -k, --kind KIND    birthday (default) or anniversary\n"
    "  -n, --name NAME    the database name on the handheld; default: the source's\n"
    "                     file name without its last extension, cut to 31 bytes\n"
    "  -o, --output PATH  the database file; default: that name plus \".pdb\",\n"
    "                     beside the source\n"
    "  -v, --verbose      say where the database was written, its records and name\n"
    "      --list         print the records that would be written; write nothing\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n";

struct UsageError {
  std::string message;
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
  throw UsageError{"unknown kind \"" + std::string(text) + "\" (use birthday or anniversary)"};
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
  if (i + 1 >= args.size()) throw UsageError{"option " + std::string(arg) + " needs a value"};
  value = args[++i];
  return true;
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
      throw UsageError{"unknown option " + std::string(arg)};
    }
  }
  if (options.help || options.version) return options;
  if (sources.empty()) throw UsageError{"no source list given"};
  if (sources.size() > 1) throw UsageError{"one source list at a time, not " + std::to_string(sources.size())};
  options.source = sources.front();
  return options;
}

std::string SourceFolder(std::string_view source) {
  return std::string(source.substr(0, source.size() - korvel::FileNamePart(source).size()));
}

std::string ShownYear(const korvel::YearBytes& year) {
  std::string shown;
  for (const char byte : year) {
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 0x20 && value < 0x7F) {
      shown += byte;
    } else {
      shown += korvel::cp932::EscapedByte(value);
    }
  }
  return shown;
}

void ListRecords(const Options& options) {
  korvel::ForEachRecord(korvel::cli::PathOf(options.source), options.kind, [](const korvel::RecordView& record) {
    korvel::cli::Printf(stdout, "%s/%02u/%02u %s\n", ShownYear(record.year).c_str(), record.month, record.day,
                        korvel::cp932::ToUtf8(record.text).c_str());
  });
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    korvel::ThrowSystemError("cannot write the list to standard output", errno);
  }
}

void ConvertSource(const Options& options) {
  korvel::ConversionRequest request;
  request.sourcePath = korvel::cli::PathOf(options.source);
  request.kind = options.kind;
  // Names arrive as UTF-8 (the terminal's encoding, and this system's file names).
  request.databaseName = options.name
                             ? korvel::cp932::FromUtf8(*options.name, "the database name")
                             : korvel::cp932::FromFileName(korvel::DefaultDbName(options.source), "the database name");
  request.outputPath = korvel::cli::PathOf(
      options.output.value_or(SourceFolder(options.source) + korvel::DefaultOutputName(options.source)));
  const korvel::ConversionSummary written = korvel::Convert(request);
  // On standard error, so that a database written to standard output stays whole.
  if (options.verbose) {
    namespace messages = korvel::messages;
    const std::string line = messages::CountedText(
        messages::UserLanguage(), messages::Msg::WroteDatabase, written.records,
        {{"path", korvel::ShownPath(request.outputPath)}, {"name", korvel::cp932::ToUtf8(written.databaseName)}});
    korvel::cli::Printf(stderr, "%s\n", line.c_str());
  }
}

int ReportError(const char* message, int exitCode) {
  korvel::cli::Printf(stderr, "tbl2pdb: error: %s\n", message);
  if (exitCode == kExitUsageError) korvel::cli::Printf(stderr, "Try 'tbl2pdb --help' for more information.\n");
  return exitCode;
}

}  // namespace

int korvel::cli::Main(const std::vector<std::string>& arguments) {
  // The user's locale, so that the system's reasons for failures come in their language.
  std::setlocale(LC_ALL, "");
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  Options options;
  try {
    options = ParseOptions(args);
  } catch (const UsageError& error) {
    return ReportError(error.message.c_str(), kExitUsageError);
  }
  if (options.help) {
    korvel::cli::Write(stdout, kUsage);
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
      ConvertSource(options);
    }
  } catch (const std::exception& error) {
    return ReportError(error.what(), kExitConversionError);
  }
  return 0;
}
