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
  throw UsageError{"unknown kind " + korvel::Quoted(text) + " (use birthday or anniversary)"};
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
  if (i + 1 >= args.size()) throw UsageError{"option " + korvel::Printable(arg) + " needs a value"};
  value = args[++i];
  return true;
}

constexpr std::string_view kStandardStream = "-";

// Names that can only fail, refused before anything is read or written.
void RefuseEmptyNames(const Options& options) {
  if (options.source.empty()) throw UsageError{"the source list's name is empty"};
  if (options.output && options.output->empty()) throw UsageError{"the output file's name is empty"};
  if (options.list) return;
  if (options.source == kStandardStream) {
    if (!options.name) throw UsageError{"standard input has no file name; give the database name with --name"};
    if (!options.output) throw UsageError{"standard input has no file name; give the output file with --output"};
  } else if (!options.name && korvel::DefaultDbName(options.source).empty()) {
    throw UsageError{"the file name " + korvel::Quoted(korvel::FileNamePart(options.source)) +
                     " gives an empty database name; give one with --name"};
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
      throw UsageError{"unknown option " + korvel::Printable(arg)};
    }
  }
  if (options.help || options.version) return options;
  if (sources.empty()) throw UsageError{"no source list given"};
  if (sources.size() > 1) throw UsageError{"one source list at a time, not " + std::to_string(sources.size())};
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
    korvel::ThrowSystemError("cannot write the list to standard output", errno);
  }
}

void ConvertSource(const Options& options) {
  korvel::ConversionRequest request;
  request.sourcePath = korvel::cli::PathOf(options.source);
  request.kind = options.kind;
  request.dashIsStandardStream = true;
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
