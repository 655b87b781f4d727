#include "convert/format/export_writer.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "convert/cp932.h"
#include "convert/format/palm_date.h"

namespace korvel {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Content lines are folded to at most this many octets, their line end not counted.
constexpr std::size_t kMostLineOctets = 75;

// The year's value; 0 for "????", nullopt for a year that is neither.
std::optional<unsigned> YearOf(const YearBytes& year) {
  if (year == YearBytes{'?', '?', '?', '?'}) return 0;
  unsigned value = 0;
  for (const char digit : year) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(digit - '0');
  }
  if (value == 0) return std::nullopt;
  return value;
}

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsDay(unsigned year, unsigned month, unsigned day) {
  constexpr std::array<unsigned, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  return month != 2 || day != 29 || IsLeapYear(year);
}

// The year an entry writes: the record's, or the one that stands for none.
unsigned WrittenYear(const PdbRecord& record) {
  const unsigned year = YearOf(record.year).value_or(0);
  return year == 0 ? kUnknownYear : year;
}

bool YearKnown(const PdbRecord& record) { return YearOf(record.year).value_or(0) != 0; }

// "19750825", or with `dash` "1975-08-25".
std::string DateText(unsigned year, unsigned month, unsigned day, bool dash) {
  char text[40];
  std::snprintf(text, sizeof text, dash ? "%04u-%02u-%02u" : "%04u%02u%02u", year, month, day);
  return text;
}

// 64-bit FNV-1a: small and the same on every system.
constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325;
std::uint64_t Digest(std::string_view bytes, std::uint64_t digest = kFnvOffset) {
  for (const char byte : bytes) {
    digest ^= static_cast<unsigned char>(byte);
    digest *= 0x100000001B3;
  }
  return digest;
}

// A text value of vCard and iCalendar, escaped: the record's texts hold no
// control byte, so no line break either.
void AppendEscaped(std::string& to, std::string_view text) {
  for (const char c : text) {
    if (c == '\\' || c == ';' || c == ',') to += '\\';
    to += c;
  }
}

// A CSV field, quoted where it holds a comma, a quote or a line break.
void AppendField(std::string& to, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    to += text;
    return;
  }
  to += '"';
  for (const char c : text) {
    if (c == '"') to += '"';
    to += c;
  }
  to += '"';
}

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The name of the database as a calendar's name, where it is text.
std::optional<std::string> NameAsText(std::string_view name) {
  if (name.empty() || !cp932::IsCodePage932(name)) return std::nullopt;
  for (const char c : name) {
    if (IsControl(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return cp932::ToUtf8(name);
}

std::string StampOf(const PdbHeader& header) {
  const std::uint32_t seconds = header.modificationDate != 0 ? header.modificationDate : header.creationDate;
  const PalmDate date = PalmDateOf(seconds).value_or(PalmDate{});
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02u%02uT%02u%02u%02uZ", date.year, date.month, date.day, date.hour,
                date.minute, date.second);
  return text;
}

}  // namespace

std::optional<UncarriedRecord> WhyNoEntryCarries(const PdbRecord& record, std::size_t index) {
  UncarriedRecord why{.index = index, .offset = record.offset};
  const auto fault = [&](LineObstacle obstacle) {
    why.obstacle = obstacle;
    return why;
  };
  why.date = Record{record.year, record.month, record.day, {}};
  if (!YearOf(record.year)) return fault(LineObstacle::YearNotDigits);
  if (!IsDay(WrittenYear(record), record.month, record.day)) return fault(LineObstacle::NoSuchDay);
  why.date = {};
  const std::string_view text = record.text;
  const std::size_t whole = cp932::CodePage932Length(text);
  // A control byte is a character of its own, so the first one lies within the whole characters.
  for (std::size_t at = 0; at < whole; ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x81 && (byte <= 0x9F || byte >= 0xE0)) {
      ++at;  // a lead byte: its trail byte is no control
    } else if (IsControl(byte)) {
      why.position = at;
      why.byte = byte;
      return fault(LineObstacle::TextControlByte);
    }
  }
  if (whole < text.size()) {
    why.position = whole;
    why.byte = static_cast<unsigned char>(text[whole]);
    return fault(LineObstacle::TextNotCodePage);
  }
  return std::nullopt;
}

std::size_t EntriesFromTheStart(std::span<const PdbRecord> records) {
  std::size_t count = 0;
  while (count < records.size() && !WhyNoEntryCarries(records[count], count)) ++count;
  return count;
}

ExportWriter::ExportWriter(ByteSink& out, ExportFormat format, const PdbSummary& db)
    : out_(out),
      format_(format),
      kind_(db.kind),
      databaseDigest_(Digest(db.header.type, Digest(db.header.name + '\0'))),
      stamp_(StampOf(db.header)) {
  switch (format_) {
    case ExportFormat::ICalendar: {
      PutLine("BEGIN:VCALENDAR");
      PutLine("VERSION:2.0");
      PutLine("PRODID:-//Korvel//Korvel Data Converter//EN");
      PutLine("CALSCALE:GREGORIAN");
      if (const std::optional<std::string> name = NameAsText(db.header.name)) {
        entry_ = "X-WR-CALNAME:";
        AppendEscaped(entry_, *name);
        PutLine(entry_);
      }
      break;
    }
    case ExportFormat::Csv:
      // The mark tells spreadsheets that the file is UTF-8.
      out_.Write(
          "\xEF\xBB\xBF"
          "First Name,Birthday,Event 1 - Label,Event 1 - Value\r\n");
      break;
    case ExportFormat::VCard:
    case ExportFormat::List:
      break;
  }
}

std::size_t ExportWriter::WriteCarried(std::span<const PdbRecord> records, std::size_t first) {
  std::size_t done = 0;
  while (done < records.size() && !WhyNoEntryCarries(records[done], first + done)) {
    Put(records[done], first + done);
    ++done;
  }
  return done;
}

void ExportWriter::Finish() {
  if (format_ == ExportFormat::ICalendar) PutLine("END:VCALENDAR");
  out_.Flush();
}

void ExportWriter::Put(const PdbRecord& record, std::size_t index) {
  text_ = cp932::ToUtf8(record.text);
  switch (format_) {
    case ExportFormat::ICalendar:
      PutEvent(record, index);
      break;
    case ExportFormat::VCard:
      PutCard(record);
      break;
    case ExportFormat::Csv:
      PutRow(record);
      break;
    case ExportFormat::List:
      break;
  }
}

void ExportWriter::PutEvent(const PdbRecord& record, std::size_t index) {
  std::uint64_t uid = Digest(std::string_view(record.year.data(), record.year.size()), databaseDigest_);
  uid = Digest(std::to_string(index) + '/' + static_cast<char>(record.month) + static_cast<char>(record.day), uid);
  uid = Digest(record.text, uid);
  char uidLine[48];
  std::snprintf(uidLine, sizeof uidLine, "UID:%016llx@korvel", static_cast<unsigned long long>(uid));
  const bool leapDay = record.month == 2 && record.day == 29;

  PutLine("BEGIN:VEVENT");
  PutLine(uidLine);
  PutLine("DTSTAMP:" + stamp_);
  PutLine("DTSTART;VALUE=DATE:" + DateText(WrittenYear(record), record.month, record.day, false));
  PutLine(leapDay ? "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1" : "RRULE:FREQ=YEARLY");
  entry_ = "SUMMARY:";
  AppendEscaped(entry_, text_);
  PutLine(entry_);
  PutLine(kind_ == DataKind::Anniversary ? "CATEGORIES:Anniversary" : "CATEGORIES:Birthday");
  // A birthday takes no time of the day it falls on.
  PutLine("TRANSP:TRANSPARENT");
  PutLine("END:VEVENT");
}

void ExportWriter::PutCard(const PdbRecord& record) {
  const std::string date = DateText(WrittenYear(record), record.month, record.day, true);
  const std::string omitted = YearKnown(record) ? ":" : ";X-APPLE-OMIT-YEAR=1604:";
  PutLine("BEGIN:VCARD");
  PutLine("VERSION:3.0");
  entry_ = "FN:";
  AppendEscaped(entry_, text_);
  PutLine(entry_);
  // The whole text as the family name: which part of it is which is not known.
  entry_ = "N:";
  AppendEscaped(entry_, text_);
  entry_ += ";;;;";
  PutLine(entry_);
  if (kind_ == DataKind::Anniversary) {
    PutLine("X-ANNIVERSARY:" + date);
    PutLine("item1.X-ABDATE" + omitted + date);
    PutLine("item1.X-ABLABEL:_$!<Anniversary>!$_");
  } else {
    PutLine("BDAY" + omitted + date);
  }
  PutLine("END:VCARD");
}

void ExportWriter::PutRow(const PdbRecord& record) {
  // Google's own form of a date without a year.
  std::string date = DateText(WrittenYear(record), record.month, record.day, true);
  if (!YearKnown(record)) date.replace(0, 4, "-");
  entry_.clear();
  AppendField(entry_, text_);
  entry_ += kind_ == DataKind::Anniversary ? std::string(",,Anniversary,") + date : std::string(",") + date + ",,";
  entry_ += kLineEnd;
  out_.Write(entry_);
}

void ExportWriter::PutLine(std::string_view line) {
  // Each line after the first begins with the space that marks it as folded.
  std::size_t room = kMostLineOctets;
  while (line.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out_.Write(line.substr(0, cut));
    out_.Write("\r\n ");
    line.remove_prefix(cut);
    room = kMostLineOctets - 1;
  }
  out_.Write(line);
  out_.Write(kLineEnd);
}

}  // namespace korvel
