// tbl2pdb: the converter for scripts and batch use.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/encoding_options.h"
#include "cli/options.h"
#include "cli/programs.h"
#include "convert/conversion.h"
#include "convert/cp932.h"
#include "convert/error.h"
#include "convert/file_names.h"
#include "convert/messages/listing.h"
#include "convert/messages/messages.h"
#include "convert/platform/files.h"
#include "convert/text.h"

namespace {

namespace messages = korvel::messages;
using messages::Language;
using messages::Msg;

struct Options {
  korvel::DataKind kind = korvel::DataKind::Birthday;
  korvel::EncodingChoice encoding = korvel::EncodingChoice::Auto;
  korvel::ImportOptions import;
  std::optional<std::string> name;
  std::optional<std::string> output;
  std::vector<std::string> sources;
  std::vector<std::string> databaseNames;  // code page 932, one a source, when converting
  bool list = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
};

constexpr std::string_view kStandardStream = "-";

// --list writes nothing: what names or tells of a written database does nothing with it.
void RefuseOptionsThatDoNothing(const Options& options) {
  const auto refuse = [](std::string_view option) {
    throw korvel::cli::UsageError{Msg::OptionDoesNothingWith, std::string(option), 0, "--list"};
  };
  if (!options.list) return;
  if (options.name) refuse("--name");
  if (options.output) refuse("--output");
  if (options.verbose) refuse("--verbose");
}

// The source's file name as the names are taken from it: the long one, when
// the source was given by its short (8.3) name.
std::string LongFileName(std::string_view source) {
  const std::u8string name = korvel::platform::LongName(korvel::cli::PathOf(source)).filename().u8string();
  return {name.begin(), name.end()};
}

// A source that ends in a separator names no file to take the database name
// from; it is no list either, and the system says why when it is read.
bool NamesNoFile(const std::string& source) { return korvel::FileNamePart(source).empty(); }

// Names that can only fail, refused before anything is read or written.
void RefuseEmptyNames(const Options& options, const std::string& source) {
  if (source.empty()) throw korvel::cli::UsageError{Msg::SourceNameEmpty};
  if (options.output && options.output->empty()) throw korvel::cli::UsageError{Msg::OutputNameEmpty};
  if (options.list) return;
  if (options.name && options.name->empty()) throw korvel::cli::UsageError{Msg::DatabaseNameEmpty};
  if (source == kStandardStream) {
    if (!options.name) throw korvel::cli::UsageError{Msg::StandardInputNeedsName};
    if (!options.output) throw korvel::cli::UsageError{Msg::StandardInputNeedsOutput};
  } else if (!options.name && !NamesNoFile(source) && korvel::DefaultDbName(LongFileName(source)).empty()) {
    throw korvel::cli::UsageError{Msg::FileNameGivesEmptyName, LongFileName(source)};
  }
}

// A file name that gives no database name is refused as such, so that the
// user knows where the name came from and how to give another.
[[noreturn]] void RefuseNameFromFileName(const std::string& fileName, const korvel::ConvertError& error) {
  const Msg id = error.Step() == Msg::NameNotUtf8 ? Msg::FileNameNotUtf8 : Msg::FileNameNotCp932;
  throw korvel::cli::UsageError{
      id, {}, 0, {}, korvel::ConvertError(id, {.text = fileName, .fault = error.Details().fault})};
}

// Names arrive as UTF-8 (the terminal's encoding, and this system's file
// names); empty for a source that names no file, which its reading refuses.
std::string DatabaseNameOf(const Options& options, const std::string& source) {
  if (options.name) {
    return korvel::cli::AsUsage([&] { return korvel::PreparedDbName(korvel::cp932::FromUtf8(*options.name)); });
  }
  if (NamesNoFile(source)) return {};
  const std::string fileName = LongFileName(source);
  try {
    return korvel::PreparedDbName(korvel::cp932::FromFileName(korvel::DefaultDbName(fileName)));
  } catch (const korvel::ConvertError& error) {
    RefuseNameFromFileName(fileName, error);
  }
}

Options ParseOptions(const korvel::cli::CommandLine& line) {
  Options options;
  for (const auto& [id, value] : line.options) {
    switch (id) {
      case korvel::cli::kKindOption:
        options.kind = korvel::cli::ParseChoice(value, korvel::cli::kKindChoices, Msg::UnknownKind);
        break;
      case korvel::cli::kListEncodingOption:
        options.encoding = korvel::cli::ParseListEncoding(value);
        break;
      case korvel::cli::kNameOption:
        options.name = value;
        break;
      case korvel::cli::kDatabaseOutputOption:
        options.output = value;
        break;
      case korvel::cli::kVerboseOption:
        options.verbose = true;
        break;
      case korvel::cli::kListOption:
        options.list = true;
        break;
      case korvel::cli::kFromOption:
        options.import.from = korvel::cli::ParseChoice(value, korvel::cli::kFormatChoices, Msg::UnknownSourceFormat);
        break;
      case korvel::cli::kSpaceOption:
        options.import.space = korvel::cli::ParseChoice(value, korvel::cli::kSpaceChoices, Msg::UnknownSpaceChoice);
        break;
      case korvel::cli::kDateOrderOption:
        options.import.dateOrder =
            korvel::cli::ParseChoice(value, korvel::cli::kDateOrderChoices, Msg::UnknownDateOrder);
        break;
    }
  }
  if (line.help || line.version) return options;
  options.sources = korvel::cli::Operands(line, Msg::NoSource);
  RefuseOptionsThatDoNothing(options);
  for (const auto& [given, option] :
       {std::pair{options.name.has_value(), "--name"}, std::pair{options.output.has_value(), "--output"}}) {
    korvel::cli::RefuseOneFileOption(given, option, options.sources.size(), Msg::OneOutputForSeveralSources);
  }
  for (const std::string& source : options.sources) {
    RefuseEmptyNames(options, source);
    if (!options.list) options.databaseNames.push_back(DatabaseNameOf(options, source));
  }
  return options;
}

std::string SourceFolder(std::string_view source) {
  return std::string(source.substr(0, source.size() - korvel::FileNamePart(source).size()));
}

// On standard error, so that a database or records on standard output stay whole.
void WarnOfCarriageReturns(messages::Language language, const std::filesystem::path& path,
                           const std::optional<std::string>& firstLine) {
  if (!firstLine) return;
  korvel::cli::ReportWarning(language, korvel::cli::kTbl2pdb.name,
                             korvel::messages::CarriageReturnWarning(language, korvel::ShownPath(path), *firstLine));
}

// --list and -v: each date the handheld would show wrong, with its line, on standard error.
korvel::DateWarningCallback DateWarner(messages::Language language, const std::string& source) {
  return [language, path = korvel::ShownPath(korvel::cli::PathOf(source))](const korvel::DateWarning& warning) {
    korvel::cli::ReportWarning(language, korvel::cli::kTbl2pdb.name,
                               korvel::messages::DateWarningText(language, path, warning));
  };
}

void ListRecords(const Options& options, std::size_t k, messages::Language language) {
  korvel::cli::Write(stdout, korvel::cli::FileHeading(options.sources[k], k, options.sources.size()));
  const auto print = [](const korvel::Record& record) {
    korvel::cli::Printf(stdout, "%s\n", korvel::messages::ListLine(record).c_str());
  };
  const std::filesystem::path path = korvel::cli::PathOf(options.sources[k]);
  korvel::ImportOptions import = options.import;
  import.onDateWarning = DateWarner(language, options.sources[k]);
  const korvel::RecordsRead read = korvel::ForEachRecord(path, options.kind, print, true, options.encoding, import);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw korvel::ConvertError(Msg::CannotWriteList, {.reason = std::error_code(errno, std::generic_category())});
  }
  WarnOfCarriageReturns(language, path, read.carriageReturnLine);
}

void Warn(messages::Language language, Msg id, const std::filesystem::path& path) {
  const std::string line =
      messages::Text(language, Msg::CliWarning,
                     {{"program", std::string(korvel::cli::kTbl2pdb.name)},
                      {"message", messages::Text(language, id, {{"path", korvel::ShownPath(path)}})}});
  korvel::cli::SayOnStandardError(line);
}

// A list that looked like UTF-8 at first: the user can say what it is.
int ReportBrokenUtf8(messages::Language language, const korvel::ConvertError& error) {
  korvel::cli::ReportError(language, korvel::cli::kTbl2pdb.name, error.Describe(language), korvel::cli::kExitFailure);
  const std::string advice =
      messages::Text(language, Msg::AdviseEncoding, {{"program", std::string(korvel::cli::kTbl2pdb.name)}});
  korvel::cli::SayOnStandardError(advice);
  return korvel::cli::kExitFailure;
}

// -v: what the source was read as, and of an import what it took.
std::string ReadSourceAs(messages::Language language, const std::filesystem::path& source,
                         const korvel::ConversionResult& written) {
  const std::string path = korvel::ShownPath(source);
  if (written.format == korvel::SourceFormat::List) {
    return messages::Text(language, Msg::ReadListAs,
                          {{"path", path}, {"encoding", korvel::cli::EncodingName(language, written.encoding)}});
  }
  const korvel::ImportCounts& counts = written.imported;
  if (written.format == korvel::SourceFormat::Icalendar) {
    return messages::Text(language, Msg::ImportedEvents,
                          {{"path", path},
                           {"taken", std::to_string(counts.taken)},
                           {"notYearly", std::to_string(counts.notYearly)},
                           {"withoutDate", std::to_string(counts.withoutDate)},
                           {"withoutName", std::to_string(counts.withoutName)}});
  }
  return messages::Text(
      language, Msg::ImportedEntries,
      {{"path", path},
       {"format",
        messages::Text(language, written.format == korvel::SourceFormat::Csv ? Msg::FormatCsv : Msg::FormatVcard)},
       {"taken", std::to_string(counts.taken)},
       {"withoutDate", std::to_string(counts.withoutDate)},
       {"withoutName", std::to_string(counts.withoutName)}});
}

// Reading it says what the system says of it ("Not a directory"); where it
// can be read all the same, it still gives no database name.
[[noreturn]] void RefuseSourceThatNamesNoFile(const Options& options, std::size_t k) {
  korvel::ForEachRecord(
      korvel::cli::PathOf(options.sources[k]), options.kind, [](const korvel::Record&) {}, true, options.encoding,
      options.import);
  throw korvel::ConvertError(Msg::FileNameGivesEmptyName, {.text = LongFileName(options.sources[k])});
}

void ConvertSource(const Options& options, std::size_t k, messages::Language language) {
  const std::string& source = options.sources[k];
  korvel::ConversionRequest request;
  request.sourcePath = korvel::cli::PathOf(source);
  request.kind = options.kind;
  request.dashIsStandardStream = true;
  request.encoding = options.encoding;
  request.import = options.import;
  if (options.verbose) request.import.onDateWarning = DateWarner(language, source);
  request.databaseName = options.databaseNames[k];
  if (request.databaseName.empty()) RefuseSourceThatNamesNoFile(options, k);
  request.outputPath = korvel::cli::PathOf(
      options.output.value_or(SourceFolder(source) + korvel::DefaultOutputName(LongFileName(source))));
  const korvel::ConversionResult written = korvel::Convert(request);
  // On standard error, so that a database written to standard output stays whole.
  if (written.encoding.beginsAsDatabase) Warn(language, Msg::ListLooksLikeDatabase, request.sourcePath);
  WarnOfCarriageReturns(language, request.sourcePath, written.carriageReturnLine);
  if (written.records == 0) Warn(language, Msg::ListHasNoRecordLines, request.sourcePath);
  if (options.verbose) {
    korvel::cli::SayOnStandardError(ReadSourceAs(language, request.sourcePath, written));
    const std::string line =
        messages::CountedText(language, Msg::WroteDatabase, written.records,
                              {{"path", korvel::ShownPath(korvel::platform::StoredName(request.outputPath))},
                               {"name", korvel::messages::ShownText(written.databaseName)}});
    korvel::cli::SayOnStandardError(line);
  }
  korvel::cli::WarnOfOtherNames(language, korvel::cli::kTbl2pdb.name, request.outputPath, written.namesOfReplacedFile);
}

}  // namespace

int korvel::cli::Main(const std::vector<std::string>& arguments) {
  const auto runOne = [](const Options& options, std::size_t k, messages::Language language) {
    try {
      if (options.list) {
        ListRecords(options, k, language);
      } else {
        ConvertSource(options, k, language);
      }
    } catch (const ConvertError& error) {
      if (error.Step() != Msg::ListNotUtf8AfterAll) throw;
      return ReportBrokenUtf8(language, error);
    }
    return 0;
  };
  return RunProgram<Options>(kTbl2pdb, arguments, ParseOptions, [&](const Options& options, Language language) {
    return ForEachFile(language, kTbl2pdb.name, options.sources.size(),
                       [&](std::size_t k) { return runOne(options, k, language); });
  });
}
