// pdb2tbl: reads a database back, strictly, and writes the source list that gives it again, or
// its records as a calendar or contacts.
#include <algorithm>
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
#include "convert/error.h"
#include "convert/messages/listing.h"
#include "convert/messages/messages.h"

namespace {

namespace messages = korvel::messages;
using messages::Language;
using messages::Msg;

struct Options {
  std::vector<std::string> databases;
  std::optional<std::string> output;
  // cp932 by default, so that the list gives the database back byte for byte.
  korvel::WrittenEncoding encoding = korvel::WrittenEncoding::Cp932;
  bool encodingGiven = false;
  std::optional<korvel::ExportFormat> format;  // --to, else as the output's name ends
  bool info = false;
  bool force = false;
  bool help = false;
  bool version = false;
};

// What an output named `output` is for, when --to does not say: a calendar or
// contacts by its extension, else a list.
korvel::ExportFormat FormatOfName(const std::optional<std::string>& output) {
  if (!output) return korvel::ExportFormat::List;
  std::string extension = korvel::cli::PathOf(*output).extension().string();
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == ".ics") return korvel::ExportFormat::ICalendar;
  if (extension == ".vcf") return korvel::ExportFormat::VCard;
  if (extension == ".csv") return korvel::ExportFormat::Csv;
  return korvel::ExportFormat::List;
}

Options ParseOptions(const korvel::cli::CommandLine& line) {
  Options options;
  for (const auto& [id, value] : line.options) {
    switch (id) {
      case korvel::cli::kListOutputOption:
        options.output = value;
        break;
      case korvel::cli::kWrittenEncodingOption:
        options.encoding = korvel::cli::ParseWrittenEncoding(value);
        options.encodingGiven = true;
        break;
      case korvel::cli::kExportFormatOption:
        options.format = korvel::cli::ParseChoice(value, korvel::cli::kExportFormatChoices, Msg::UnknownExportFormat);
        break;
      case korvel::cli::kForceOption:
        options.force = true;
        break;
      case korvel::cli::kInfoOption:
        options.info = true;
        break;
    }
  }
  if (line.help || line.version) return options;
  options.databases = korvel::cli::Operands(line, Msg::NoDatabase);
  for (const std::string& database : options.databases) {
    if (database.empty()) throw korvel::cli::UsageError{Msg::DatabaseFileNameEmpty};
  }
  if (options.output && options.output->empty()) throw korvel::cli::UsageError{Msg::OutputNameEmpty};
  if (options.info && options.output) throw korvel::cli::UsageError{Msg::InfoTakesNoOutput};
  korvel::cli::RefuseOneFileOption(options.output.has_value(), "--output", options.databases.size(),
                                   Msg::OneOutputForSeveralDatabases);
  // --info writes no list: how one would be written does nothing with it.
  for (const auto& [given, option] :
       {std::pair{options.force, "--force"}, std::pair{options.encodingGiven, "--encoding"},
        std::pair{options.format.has_value(), "--to"}}) {
    if (options.info && given) throw korvel::cli::UsageError{Msg::OptionDoesNothingWith, option, 0, "--info"};
  }
  // Calendars and contacts are UTF-8 always; said of what chose them, --to or the output's name.
  // The name as typed, which may hold terminal controls, escaped.
  const std::string chosenBy = options.format ? "--to" : "--output " + korvel::Printable(options.output.value_or(""));
  if (!options.format) options.format = FormatOfName(options.output);
  if (options.encodingGiven && *options.format != korvel::ExportFormat::List) {
    throw korvel::cli::UsageError{Msg::OptionDoesNothingWith, "--encoding", 0, chosenBy};
  }
  return options;
}

// The list as a Windows console shows it, since a console takes text and not
// bytes: line by line, each as --list shows a text (code page 932 decoded,
// and bytes that it cannot decode, or that would drive the console, escaped).
class ConsoleList final : public korvel::ByteSink {
 public:
  explicit ConsoleList(korvel::WrittenEncoding encoding) : utf8_(encoding == korvel::WrittenEncoding::Utf8) {}

  void Write(std::string_view bytes) override {
    pending_.append(bytes);
    const std::size_t end = pending_.rfind('\n');
    if (end == std::string::npos) return;
    Show(std::string_view(pending_).substr(0, end + 1));
    pending_.erase(0, end + 1);
  }

  void Finish() {
    Show(pending_);
    pending_.clear();
  }

 private:
  void Show(std::string_view lines) {
    std::string text;
    while (!lines.empty()) {
      const std::size_t end = std::min(lines.find('\n'), lines.size());
      std::string_view line = lines.substr(0, end);
      // Calendars and contacts end their lines in CRLF, which a console ends itself.
      if (line.ends_with('\r')) line.remove_suffix(1);
      text += utf8_ ? korvel::Printable(line) : korvel::messages::ShownText(line);
      if (end < lines.size()) text += '\n';
      lines.remove_prefix(std::min(end + 1, lines.size()));
    }
    if (!text.empty() && !korvel::cli::Write(stdout, text)) {
      throw korvel::ConvertError(Msg::CannotWriteStandardOutput, {.reason = std::make_error_code(std::errc::io_error)});
    }
  }

  bool utf8_;
  std::string pending_;
};

void PrintInfo(Language language, const korvel::PdbSummary& db) {
  if (!korvel::cli::Write(stdout, korvel::messages::InfoText(language, db)) || std::fflush(stdout) != 0) {
    throw korvel::ConvertError(Msg::CannotWriteStandardOutput,
                               {.reason = std::error_code(errno, std::generic_category())});
  }
}

// Records that no line carries: each an error and nothing written, or, forced,
// each a warning; and the replaced output's other names.
int Report(Language language, const korvel::ListResult& outcome, const std::filesystem::path& output, bool entries) {
  if (!outcome.written) {
    for (const korvel::UncarriedRecord& record : outcome.uncarried) {
      korvel::cli::ReportError(
          language, korvel::cli::kPdb2tbl.name,
          korvel::messages::UncarriedText(language, entries ? Msg::RecordMakesNoEntry : Msg::RecordFitsNoLine, record),
          korvel::cli::kExitFailure);
    }
    return korvel::cli::ReportError(language, korvel::cli::kPdb2tbl.name,
                                    korvel::messages::NothingWrittenText(language, outcome.uncarried.size(),
                                                                         outcome.database.header.recordCount, entries),
                                    korvel::cli::kExitFailure);
  }
  for (const korvel::UncarriedRecord& record : outcome.uncarried) {
    korvel::cli::ReportWarning(
        language, korvel::cli::kPdb2tbl.name,
        korvel::messages::UncarriedText(language, entries ? Msg::RecordEntryLeftOut : Msg::RecordLeftOut, record));
  }
  korvel::cli::WarnOfOtherNames(language, korvel::cli::kPdb2tbl.name, output, outcome.namesOfReplacedFile);
  return 0;
}

int Run(const Options& options, std::size_t k, Language language) {
  const std::filesystem::path database = korvel::cli::PathOf(options.databases[k]);
  if (options.info) {
    // Each database's lines under its name; its list, which is data, starts with a line of its own.
    korvel::cli::Write(stdout, korvel::cli::FileHeading(options.databases[k], k, options.databases.size()));
    PrintInfo(language, korvel::DescribeDatabaseFile(database));
    return 0;
  }
  // The list is bytes, written as they are (or, asked, as UTF-8): to standard output too, but for a
  // console, which takes only text.
  const bool entries = options.format != korvel::ExportFormat::List;
  ConsoleList console(entries ? korvel::WrittenEncoding::Utf8 : options.encoding);
  const korvel::ListRequest request{
      .databasePath = database,
      .outputPath = korvel::cli::PathOf(options.output.value_or("-")),
      .policy = options.force ? korvel::UncarriedPolicy::LeaveOut : korvel::UncarriedPolicy::Refuse,
      .encoding = options.encoding,
      .format = *options.format,
      .standardOutput = korvel::cli::IsConsole(stdout) ? &console : nullptr};
  const korvel::ListResult outcome = korvel::ConvertToList(request);
  console.Finish();
  return Report(language, outcome, request.outputPath, entries);
}

}  // namespace

int korvel::cli::Main(const std::vector<std::string>& arguments) {
  return RunProgram<Options>(kPdb2tbl, arguments, ParseOptions, [](const Options& options, Language language) {
    return ForEachFile(language, kPdb2tbl.name, options.databases.size(),
                       [&](std::size_t k) { return Run(options, k, language); });
  });
}
