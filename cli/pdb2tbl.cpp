// pdb2tbl: reads a database back, strictly, and writes the source list that gives it again.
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
#include "convert/messages/messages.h"

namespace {

namespace messages = korvel::messages;
using messages::Language;
using messages::Msg;

struct Options {
  std::string database;
  std::optional<std::string> output;
  // cp932 by default, so that the list gives the database back byte for byte.
  korvel::WrittenEncoding encoding = korvel::WrittenEncoding::Cp932;
  bool encodingGiven = false;
  bool info = false;
  bool force = false;
  bool help = false;
  bool version = false;
};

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
      case korvel::cli::kForceOption:
        options.force = true;
        break;
      case korvel::cli::kInfoOption:
        options.info = true;
        break;
    }
  }
  if (line.help || line.version) return options;
  options.database = korvel::cli::OneOperand(line, Msg::NoDatabase, Msg::OneDatabaseAtATime);
  if (options.database.empty()) throw korvel::cli::UsageError{Msg::DatabaseFileNameEmpty};
  if (options.output && options.output->empty()) throw korvel::cli::UsageError{Msg::OutputNameEmpty};
  if (options.info && options.output) throw korvel::cli::UsageError{Msg::InfoTakesNoOutput};
  // --info writes no list: how one would be written does nothing with it.
  for (const auto& [given, option] :
       {std::pair{options.force, "--force"}, std::pair{options.encodingGiven, "--encoding"}}) {
    if (options.info && given) throw korvel::cli::UsageError{Msg::OptionDoesNothingWith, option, 0, "--info"};
  }
  return options;
}

std::string ShownDate(Language language, std::uint32_t seconds) {
  const std::optional<korvel::PalmDate> date = korvel::PalmDateOf(seconds);
  if (!date) return messages::Text(language, Msg::DateNotSet);
  char text[64];
  std::snprintf(text, sizeof text, "%u (%04d-%02u-%02u %02u:%02u:%02u)", seconds, date->year, date->month, date->day,
                date->hour, date->minute, date->second);
  return text;
}

Msg DepartureEntry(korvel::WriterDeparture departure) {
  switch (departure) {
    case korvel::WriterDeparture::EmptyName:
      return Msg::DepartureEmptyName;
    case korvel::WriterDeparture::BytesAfterName:
      return Msg::DepartureBytesAfterName;
    case korvel::WriterDeparture::HeaderFieldsSet:
      return Msg::DepartureHeaderFieldsSet;
    case korvel::WriterDeparture::DatesSet:
      return Msg::DepartureDatesSet;
    case korvel::WriterDeparture::InfoBlocks:
      return Msg::DepartureInfoBlocks;
    case korvel::WriterDeparture::GapAfterRecordList:
      return Msg::DepartureGapAfterRecordList;
    case korvel::WriterDeparture::RecordAttributes:
      return Msg::DepartureRecordAttributes;
    case korvel::WriterDeparture::UniqueIds:
      return Msg::DepartureUniqueIds;
    case korvel::WriterDeparture::UnassignedRecordBytes:
      return Msg::DepartureUnassignedRecordBytes;
  }
  return Msg::DepartureOther;
}

// The header as text, one field a line.
std::string InfoText(Language language, const korvel::PdbSummary& db) {
  const korvel::PdbHeader& h = db.header;
  const Msg kind = db.kind == korvel::DataKind::Anniversary ? Msg::KindAnniversaries : Msg::KindBirthdays;
  char attributes[16];
  std::snprintf(attributes, sizeof attributes, "0x%04X", h.attributes);
  std::string text =
      messages::Text(language, Msg::PdbInfo,
                     {{"name", korvel::cli::ShownText(h.name)},
                      {"type", korvel::cli::ShownText(h.type)},
                      {"kind", messages::Text(language, kind)},
                      {"creator", korvel::cli::ShownText(h.creator)},
                      {"attributes", attributes},
                      {"version", std::to_string(h.version)},
                      {"created", ShownDate(language, h.creationDate)},
                      {"modified", ShownDate(language, h.modificationDate)},
                      {"backedUp", ShownDate(language, h.backupDate)},
                      {"records", std::to_string(db.header.recordCount)},
                      {"bytes", std::to_string(db.fileBytes)},
                      {"asWritten", messages::Text(language, db.AsTheConverterWrites() ? Msg::Yes : Msg::No)}});
  for (const korvel::WriterDeparture departure : db.departures) {
    text += "  - " + messages::Text(language, DepartureEntry(departure)) + "\n";
  }
  return text;
}

std::string StopByteName(Language language, unsigned char byte) {
  switch (byte) {
    case ' ':
      return messages::Text(language, Msg::StopSpace);
    case '\t':
      return messages::Text(language, Msg::StopTab);
    case '\r':
      return messages::Text(language, Msg::StopCarriageReturn);
    case '\n':
      return messages::Text(language, Msg::StopLineFeed);
    default:
      return korvel::Quoted(std::string(1, static_cast<char>(byte)));
  }
}

std::string ObstacleText(Language language, const korvel::UncarriedRecord& record) {
  const std::string position = std::to_string(record.position);
  switch (record.obstacle) {
    case korvel::LineObstacle::YearStart:
      return messages::Text(language, Msg::ObstacleYearStart, {{"byte", korvel::cp932::EscapedByte(record.byte)}});
    case korvel::LineObstacle::YearLineFeed:
      return messages::Text(language, Msg::ObstacleYearLineFeed, {{"position", position}});
    case korvel::LineObstacle::TextStopByte:
      return messages::Text(language, Msg::ObstacleTextStopByte,
                            {{"stop", StopByteName(language, record.byte)}, {"position", position}});
    case korvel::LineObstacle::TextTooLong:
      return messages::Text(language, Msg::ObstacleTextTooLong,
                            {{"count", std::to_string(record.textBytes)}, {"limit", std::to_string(record.limit)}});
  }
  return messages::Text(language, Msg::ObstacleNone);
}

std::string UncarriedText(Language language, Msg id, const korvel::UncarriedRecord& record) {
  return messages::Text(language, id,
                        {{"record", std::to_string(record.index)},
                         {"offset", std::to_string(record.offset)},
                         {"obstacle", ObstacleText(language, record)}});
}

std::string NothingWrittenText(Language language, std::size_t uncarried, std::size_t records) {
  // With every record left out, --force would write none either.
  if (uncarried == records) return messages::CountedText(language, Msg::NoRecordCarried, records);
  return messages::Text(language, Msg::NothingWritten,
                        {{"count", std::to_string(uncarried)}, {"total", std::to_string(records)}});
}

void PrintInfo(Language language, const korvel::PdbSummary& db) {
  if (!korvel::cli::Write(stdout, InfoText(language, db)) || std::fflush(stdout) != 0) {
    throw korvel::ConvertError(Msg::CannotWriteStandardOutput,
                               {.reason = std::error_code(errno, std::generic_category())});
  }
}

// Records that no line carries: each an error and nothing written, or, forced,
// each a warning; and the replaced output's other names.
int Report(Language language, const korvel::ListResult& outcome, const std::filesystem::path& output) {
  if (!outcome.written) {
    for (const korvel::UncarriedRecord& record : outcome.uncarried) {
      korvel::cli::ReportError(language, "pdb2tbl", UncarriedText(language, Msg::RecordFitsNoLine, record),
                               korvel::cli::kExitFailure);
    }
    return korvel::cli::ReportError(
        language, "pdb2tbl",
        NothingWrittenText(language, outcome.uncarried.size(), outcome.database.header.recordCount),
        korvel::cli::kExitFailure);
  }
  for (const korvel::UncarriedRecord& record : outcome.uncarried) {
    korvel::cli::ReportWarning(language, "pdb2tbl", UncarriedText(language, Msg::RecordLeftOut, record));
  }
  korvel::cli::WarnOfOtherNames(language, "pdb2tbl", output, outcome.namesOfReplacedFile);
  return 0;
}

int Run(const Options& options, Language language) {
  const std::filesystem::path database = korvel::cli::PathOf(options.database);
  if (options.info) {
    PrintInfo(language, korvel::DescribeDatabaseFile(database));
    return 0;
  }
  // The list is bytes, written as they are (or, asked, as UTF-8): to standard output too, never as text.
  const korvel::ListRequest request{
      .databasePath = database,
      .outputPath = korvel::cli::PathOf(options.output.value_or("-")),
      .policy = options.force ? korvel::UncarriedPolicy::LeaveOut : korvel::UncarriedPolicy::Refuse,
      .encoding = options.encoding};
  return Report(language, korvel::ConvertToList(request), request.outputPath);
}

}  // namespace

int korvel::cli::Main(const std::vector<std::string>& arguments) {
  return RunProgram<Options>(kPdb2tbl, arguments, ParseOptions, Run);
}
