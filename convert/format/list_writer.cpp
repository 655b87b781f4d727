#include "convert/format/list_writer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "convert/cp932.h"

namespace korvel {
namespace {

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

}  // namespace

std::array<char, 2> TwoDigitBytesFor(std::uint8_t value) { return list_rules::kTwoDigitBytes[value]; }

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
  std::span<const PdbRecord> records = db.records;
  for (;;) {
    const std::size_t carried = lines.WriteCarried(records);
    if (carried == records.size()) break;
    records = records.subspan(carried + 1);
  }
  lines.Flush();
}

std::size_t list_rules::PutShortLine(char* line, const Record& record) {
  const auto end = ShortLineEnd(record);
  if (!end) return 0;
  std::memcpy(line, record.year.data(), *end);
  return *end;
}

}  // namespace korvel
