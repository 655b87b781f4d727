#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/format/byte_sink.h"
#include "convert/format/data_kind.h"
#include "convert/format/pdb_reader.h"
#include "convert/format/record.h"
#include "convert/format/source_list.h"

namespace korvel {

// Turns the records of a database back into a source list that the converter
// reads as the same records: one line a record, in the record layout of the
// list, after a comment line that names the database.

// Why no line gives a record back.
enum class LineObstacle {
  YearStart,     // the year's first byte does not start a record line
  YearLineFeed,  // the year holds a line feed, which ends the line, and more than a line that short holds
  TextStopByte,  // the text holds a byte that ends a text
  TextTooLong,   // the text does not fit in one piece of a line
};

struct UncarriedRecord {
  std::size_t index = 0;
  std::uint32_t offset = 0;
  LineObstacle obstacle = LineObstacle::YearStart;
  std::size_t position = 0;   // the byte of the year or text at fault, from 0
  unsigned char byte = 0;     // and its value
  std::size_t textBytes = 0;  // TextTooLong: the text's length,
  std::size_t limit = 0;      // and the most a line holds
};

// The two bytes that the month and day formula, (b1 - '0') * 10 + (b2 - '0')
// kept as its low 8 bits, maps to `value`: digits and "?" where they give it
// (7 as "07", 165 as "??", 105 as "9?"), else the tens as the character that
// many places after "0" and the units as a digit (100 as ":0", 255 as "I5").
std::array<char, 2> TwoDigitBytesFor(std::uint8_t value);

// The longest text a line of `kind` carries in one piece.
inline std::size_t MaxLineTextBytes(DataKind kind) {
  return kMaxPieceBytes - (kind == DataKind::Anniversary ? kAnniversaryTextColumn : kBirthdayTextColumn);
}

// Whether a line carries a record whose year holds a line feed: only the
// short line that ended there.
bool IsShortLine(const Record& record);

// Whether a line carries the record: WhyNoLineCarries without the why.
// Inline, as it runs once a record in every reading.
inline bool LineCarries(const Record& record, DataKind kind) {
  if (!StartsRecordLine(record.year[0])) return false;
  if (record.year[1] == '\n' || record.year[2] == '\n' || record.year[3] == '\n') return IsShortLine(record);
  return TextLength(record.text) == record.text.size() && record.text.size() <= MaxLineTextBytes(kind);
}

// nullopt when a line carries the record.
std::optional<UncarriedRecord> WhyNoLineCarries(const PdbRecord& record, std::size_t index, DataKind kind);

// The most bytes a record's line takes, its line feed included.
inline constexpr std::size_t kMaxSourceLineBytes = 16 + kMaxPieceBytes;

// The record's line, ending in a line feed. Only for records that a line carries.
void WriteSourceLine(ByteSink& out, const Record& record, DataKind kind);
std::string SourceLineFor(const Record& record, DataKind kind);

// Writes the lines of records into `out` many at a time: a list has tens of
// thousands of short lines, and a write of each would cost more than the line.
// Flush() hands on what is left; without it, nothing after the last full
// buffer reaches `out` (as when the list is abandoned).
class SourceLineWriter {
 public:
  SourceLineWriter(ByteSink& out, DataKind kind) : lines_(out), kind_(kind) {}

  // Only for records that a line carries.
  void Write(const Record& record) { lines_.Took(PutSourceLine(lines_.Room(kMaxSourceLineBytes), record, kind_)); }
  // The list's heading (ListHeadingFor), gathered with the lines after it.
  void WriteHeading(std::string_view heading) { lines_.Write(heading); }
  void Flush() { lines_.Flush(); }

  // Puts the record's line at `at`, which has room for kMaxSourceLineBytes;
  // returns its length.
  static std::size_t PutSourceLine(char* at, const Record& record, DataKind kind);

 private:
  GatheredWrites lines_;  // each line is put in place
  DataKind kind_;
};

// The comment line at the top of the list: the kind and the database's name.
std::string ListHeadingFor(const PdbSummary& db);

std::vector<UncarriedRecord> UncarriedRecords(const PdbDatabase& db);

// The heading, then the line of every record that a line carries, in file order.
void WriteSourceList(ByteSink& out, const PdbDatabase& db);

}  // namespace korvel
