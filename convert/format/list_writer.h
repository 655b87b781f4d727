#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/format/byte_sink.h"
#include "convert/format/data_kind.h"
#include "convert/format/pdb_reader.h"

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
std::size_t MaxLineTextBytes(DataKind kind);

// nullopt when a line carries the record.
std::optional<UncarriedRecord> WhyNoLineCarries(const PdbRecord& record, std::size_t index, DataKind kind);

// The record's line, ending in a line feed. Only for records that a line carries.
void WriteSourceLine(ByteSink& out, const Record& record, DataKind kind);
std::string SourceLineFor(const Record& record, DataKind kind);

// The comment line at the top of the list: the kind and the database's name.
std::string ListHeadingFor(const PdbSummary& db);

std::vector<UncarriedRecord> UncarriedRecords(const PdbDatabase& db);

// The heading, then the line of every record that a line carries, in file order.
void WriteSourceList(ByteSink& out, const PdbDatabase& db);

}  // namespace korvel
