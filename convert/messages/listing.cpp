#include "convert/messages/listing.h"

#include <cstdio>
#include <optional>

#include "convert/cp932.h"
#include "convert/error.h"
#include "convert/to_list.h"

namespace korvel::messages {
namespace {

std::string ShownYear(const YearBytes& year) {
  return cp932::EscapedBytes(std::string_view(year.data(), year.size()),
                             [](unsigned char byte) { return byte >= 0x20 && byte < 0x7F; });
}

std::string ShownDate(Language language, std::uint32_t seconds) {
  const std::optional<PalmDate> date = PalmDateOf(seconds);
  if (!date) return Text(language, Msg::DateNotSet);
  char text[64];
  std::snprintf(text, sizeof text, "%u (%04d-%02u-%02u %02u:%02u:%02u)", seconds, date->year, date->month, date->day,
                date->hour, date->minute, date->second);
  return text;
}

Msg DepartureEntry(WriterDeparture departure) {
  switch (departure) {
    case WriterDeparture::EmptyName:
      return Msg::DepartureEmptyName;
    case WriterDeparture::BytesAfterName:
      return Msg::DepartureBytesAfterName;
    case WriterDeparture::HeaderFieldsSet:
      return Msg::DepartureHeaderFieldsSet;
    case WriterDeparture::DatesSet:
      return Msg::DepartureDatesSet;
    case WriterDeparture::InfoBlocks:
      return Msg::DepartureInfoBlocks;
    case WriterDeparture::GapAfterRecordList:
      return Msg::DepartureGapAfterRecordList;
    case WriterDeparture::RecordAttributes:
      return Msg::DepartureRecordAttributes;
    case WriterDeparture::UniqueIds:
      return Msg::DepartureUniqueIds;
    case WriterDeparture::UnassignedRecordBytes:
      return Msg::DepartureUnassignedRecordBytes;
  }
  return Msg::DepartureOther;
}

std::string StopByteName(Language language, unsigned char byte) {
  switch (byte) {
    case ' ':
      return Text(language, Msg::StopSpace);
    case '\t':
      return Text(language, Msg::StopTab);
    case '\r':
      return Text(language, Msg::StopCarriageReturn);
    case '\n':
      return Text(language, Msg::StopLineFeed);
    default:
      return Quoted(std::string(1, static_cast<char>(byte)));
  }
}

std::string ObstacleText(Language language, const UncarriedRecord& record) {
  const std::string position = std::to_string(record.position);
  switch (record.obstacle) {
    case LineObstacle::YearStart:
      return Text(language, Msg::ObstacleYearStart, {{"byte", cp932::EscapedByte(record.byte)}});
    case LineObstacle::YearLineFeed:
      return Text(language, Msg::ObstacleYearLineFeed, {{"position", position}});
    case LineObstacle::TextStopByte:
      return Text(language, Msg::ObstacleTextStopByte,
                  {{"stop", StopByteName(language, record.byte)}, {"position", position}});
    case LineObstacle::TextTooLong:
      return Text(language, Msg::ObstacleTextTooLong,
                  {{"count", std::to_string(record.textBytes)}, {"limit", std::to_string(record.limit)}});
    case LineObstacle::YearNotDigits:
      return Text(language, Msg::ObstacleYearNotDigits, {{"year", ShownYear(record.date.year)}});
    case LineObstacle::NoSuchDay: {
      std::string date = ListLine(record.date);
      date.pop_back();  // the blank before an empty text
      return Text(language, Msg::ObstacleNoSuchDay, {{"date", date}});
    }
    case LineObstacle::TextNotCodePage:
      return Text(language, Msg::ObstacleTextNotCodePage,
                  {{"position", position}, {"byte", cp932::EscapedByte(record.byte)}});
    case LineObstacle::TextControlByte:
      return Text(language, Msg::ObstacleTextControlByte,
                  {{"position", position}, {"byte", cp932::EscapedByte(record.byte)}});
  }
  return Text(language, Msg::ObstacleNone);
}

}  // namespace

std::string ShownText(std::string_view bytes) { return Printable(cp932::ToUtf8(bytes)); }

std::string CarriageReturnWarning(Language language, const std::string& path, std::string_view line) {
  return Text(language, Msg::ListEndsLinesWithCarriageReturns, {{"path", path}, {"text", ShownText(line)}});
}

std::string ListLine(const Record& record) {
  char date[16];
  std::snprintf(date, sizeof date, "/%02u/%02u ", record.month, record.day);
  return ShownYear(record.year) + date + ShownText(record.text);
}

std::string InfoText(Language language, const PdbSummary& db) {
  const PdbHeader& h = db.header;
  const Msg kind = db.kind == DataKind::Anniversary ? Msg::KindAnniversaries : Msg::KindBirthdays;
  char attributes[16];
  std::snprintf(attributes, sizeof attributes, "0x%04X", h.attributes);
  std::string text = Text(language, Msg::PdbInfo,
                          {{"name", ShownText(h.name)},
                           {"type", ShownText(h.type)},
                           {"kind", Text(language, kind)},
                           {"creator", ShownText(h.creator)},
                           {"attributes", attributes},
                           {"version", std::to_string(h.version)},
                           {"created", ShownDate(language, h.creationDate)},
                           {"modified", ShownDate(language, h.modificationDate)},
                           {"backedUp", ShownDate(language, h.backupDate)},
                           {"records", std::to_string(db.header.recordCount)},
                           {"bytes", std::to_string(db.fileBytes)},
                           {"asWritten", Text(language, db.AsTheConverterWrites() ? Msg::Yes : Msg::No)}});
  for (const WriterDeparture departure : db.departures) {
    text += "  - " + Text(language, DepartureEntry(departure)) + "\n";
  }
  return text;
}

std::string UncarriedText(Language language, Msg id, const UncarriedRecord& record) {
  return Text(language, id,
              {{"record", std::to_string(record.index)},
               {"offset", std::to_string(record.offset)},
               {"obstacle", ObstacleText(language, record)}});
}

std::string DateWarningText(messages::Language language, std::string_view path, const DateWarning& warning) {
  const auto id = [&] {
    switch (warning.fault) {
      case DateFault::MonthOutOfRange:
        return messages::Msg::DateMonthOutOfRange;
      case DateFault::DayNotInMonth:
        return messages::Msg::DateDayNotInMonth;
      case DateFault::UnknownMonthOrDay:
      case DateFault::None:
        break;
    }
    return messages::Msg::DateUnknownMonthOrDay;
  };
  return messages::Text(
      language, id(),
      {{"path", std::string(path)}, {"line", std::to_string(warning.line)}, {"date", ShownText(warning.date)}});
}

std::string NothingWrittenText(Language language, std::size_t uncarried, std::size_t records, bool entries) {
  // With every record left out, --force would write none either.
  if (uncarried == records)
    return CountedText(language, entries ? Msg::NoRecordExported : Msg::NoRecordCarried, records);
  return Text(language, entries ? Msg::NothingExported : Msg::NothingWritten,
              {{"count", std::to_string(uncarried)}, {"total", std::to_string(records)}});
}

}  // namespace korvel::messages
