#include "convert/format/list_writer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "convert/cp932.h"

namespace korvel {
namespace {

// The bytes the list itself writes in dates.
constexpr std::string_view kDateBytes = "0123456789?";

// Between the day and the text: a mark in columns 11 and 12 for birthdays, and
// for anniversaries a column 11 that is not "b", so the text stays at 13. Its
// bytes come four at once, so that a line stores them in one go: an
// anniversary's fourth is overwritten by the text or the line feed.
struct Mark {
  const char* bytes;  // four
  std::size_t length;
};
constexpr std::size_t kMarkBytes = 4;
Mark MarkFor(DataKind kind) { return kind == DataKind::Anniversary ? Mark{" a  ", 3} : Mark{" xx ", 4}; }

// Control bytes would break the comment line (a line feed) or hide in it.
std::string ShownName(std::string_view name) {
  return cp932::EscapedBytes(name, [](unsigned char byte) { return byte >= 0x20 && byte != 0x7F; });
}

// A line that ends after a line feed inside its year reads zero bytes past its
// end: the rest of the year is zero, month and day are what two zero bytes
// give, and the text is empty. Such a record is that short line again.
std::optional<std::size_t> ShortLineEnd(const Record& record) {
  if (!record.text.empty()) return std::nullopt;
  const auto lineFeed = std::find(record.year.begin() + 1, record.year.end(), '\n');
  if (lineFeed == record.year.end()) return std::nullopt;
  const std::uint8_t missing = TwoDigitValue(0, 0);
  const bool restZero = std::all_of(lineFeed + 1, record.year.end(), [](char byte) { return byte == '\0'; });
  if (!restZero || record.month != missing || record.day != missing || !record.text.empty()) return std::nullopt;
  return static_cast<std::size_t>(lineFeed - record.year.begin()) + 1;
}

constexpr std::array<char, 2> TwoDigitBytesOf(std::uint8_t value) {
  const auto tensAndUnits = [value] {
    return std::array<char, 2>{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  };
  if (value < 100) return tensAndUnits();
  for (const char tens : kDateBytes) {
    for (const char ones : kDateBytes) {
      if (TwoDigitValue(tens, ones) == value) return {tens, ones};
    }
  }
  return tensAndUnits();
}

// Every month and day in a table, as each line writes two.
using TwoDigitTable = std::array<std::array<char, 2>, 256>;
constexpr TwoDigitTable TwoDigitTableOf() {
  TwoDigitTable table{};
  for (std::size_t value = 0; value < table.size(); ++value) {
    table[value] = TwoDigitBytesOf(static_cast<std::uint8_t>(value));
  }
  return table;
}
constexpr TwoDigitTable kTwoDigitBytes = TwoDigitTableOf();

}  // namespace

std::array<char, 2> TwoDigitBytesFor(std::uint8_t value) { return kTwoDigitBytes[value]; }

bool IsShortLine(const Record& record) { return ShortLineEnd(record).has_value(); }

std::optional<UncarriedRecord> WhyNoLineCarries(const PdbRecord& record, std::size_t index, DataKind kind) {
  if (LineCarries(record, kind)) return std::nullopt;
  UncarriedRecord why;
  why.index = index;
  why.offset = record.offset;
  const auto fault = [&](LineObstacle obstacle, std::size_t position, char byte) {
    why.obstacle = obstacle;
    why.position = position;
    why.byte = static_cast<unsigned char>(byte);
    return why;
  };
  if (!StartsRecordLine(record.year[0])) return fault(LineObstacle::YearStart, 0, record.year[0]);
  if (ShortLineEnd(record)) return std::nullopt;
  for (std::size_t i = 1; i < record.year.size(); ++i) {
    if (record.year[i] == '\n') return fault(LineObstacle::YearLineFeed, i, '\n');
  }
  // A stored text holds no zero byte (it ends the text in the record).
  if (const std::size_t stop = TextLength(record.text); stop != record.text.size()) {
    return fault(LineObstacle::TextStopByte, stop, record.text[stop]);
  }
  if (record.text.size() > MaxLineTextBytes(kind)) {
    why.obstacle = LineObstacle::TextTooLong;
    why.textBytes = record.text.size();
    why.limit = MaxLineTextBytes(kind);
    return why;
  }
  return std::nullopt;
}

void WriteSourceLine(ByteSink& out, const Record& record, DataKind kind) {
  std::array<char, kMaxSourceLineBytes> line;
  out.Write(std::string_view(line.data(), SourceLineWriter::PutSourceLine(line.data(), record, kind)));
}

std::string SourceLineFor(const Record& record, DataKind kind) {
  StringSink line;
  WriteSourceLine(line, record, kind);
  return line.Take();
}

std::string ListHeadingFor(const PdbSummary& db) {
  const char* kind = db.kind == DataKind::Anniversary ? "anniversary" : "birthday";
  return std::string("# Korvel ") + kind + " database \"" + ShownName(db.header.name) + "\"\n";
}

std::vector<UncarriedRecord> UncarriedRecords(const PdbDatabase& db) {
  std::vector<UncarriedRecord> uncarried;
  for (std::size_t k = 0; k < db.records.size(); ++k) {
    if (auto why = WhyNoLineCarries(db.records[k], k, db.kind)) uncarried.push_back(*why);
  }
  return uncarried;
}

void WriteSourceList(ByteSink& out, const PdbDatabase& db) {
  out.Write(ListHeadingFor(db));
  SourceLineWriter lines(out, db.kind);
  for (std::size_t k = 0; k < db.records.size(); ++k) {
    if (LineCarries(db.records[k], db.kind)) lines.Write(db.records[k]);
  }
  lines.Flush();
}

std::size_t SourceLineWriter::PutSourceLine(char* const line, const Record& record, DataKind kind) {
  if (record.text.empty()) {
    if (const auto end = ShortLineEnd(record)) {
      std::memcpy(line, record.year.data(), *end);
      return *end;
    }
  }
  const std::array<char, 2> month = kTwoDigitBytes[record.month];
  const std::array<char, 2> day = kTwoDigitBytes[record.day];
  const char date[10] = {record.year[0], record.year[1], record.year[2], record.year[3], '/', month[0], month[1], '/',
                         day[0],         day[1]};
  std::memcpy(line, date, sizeof date);
  char* at = line + sizeof date;
  // An empty text leaves no trailing blank: its column then lies past the
  // line's end, which reads as an empty text just the same.
  const Mark mark = MarkFor(kind);
  std::memcpy(at, mark.bytes, kMarkBytes);
  at += record.text.empty() ? mark.length - 1 : mark.length;
  // A carried text fits; the cut only keeps a wrong call inside the line.
  const std::size_t room = kMaxSourceLineBytes - 1 - static_cast<std::size_t>(at - line);
  at = std::copy_n(record.text.data(), std::min(record.text.size(), room), at);
  *at++ = '\n';
  return static_cast<std::size_t>(at - line);
}

}  // namespace korvel
