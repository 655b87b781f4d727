#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
  // Why a record gives no entry of a calendar or address book.
  YearNotDigits,    // the year is neither four digits from 0001 nor "????"
  NoSuchDay,        // the month and day are no day of that year
  TextNotCodePage,  // the text is not code page 932 from `position` on
  TextControlByte,  // the text holds a control byte at `position`
};

struct UncarriedRecord {
  std::size_t index = 0;
  std::uint32_t offset = 0;
  LineObstacle obstacle = LineObstacle::YearStart;
  std::size_t position = 0;   // the byte of the year or text at fault, from 0
  unsigned char byte = 0;     // and its value
  std::size_t textBytes = 0;  // TextTooLong: the text's length,
  std::size_t limit = 0;      // and the most a line holds
  Record date{};              // YearNotDigits, NoSuchDay: the record's date (no text)
};

namespace list_rules {

// The bytes the list itself writes in dates.
inline constexpr std::string_view kDateBytes = "0123456789?";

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
inline constexpr TwoDigitTable kTwoDigitBytes = TwoDigitTableOf();

// For every value of a byte, a word of a line: its two digits at `shift`
// bits, with `around` (the slashes, a mark) in the other bytes.
using LineWords = std::array<std::uint64_t, 256>;
constexpr LineWords LineWordsOf(int shift, std::uint64_t around) {
  LineWords words{};
  for (std::size_t value = 0; value < words.size(); ++value) {
    const auto [tens, ones] = kTwoDigitBytes[value];
    const std::uint64_t digits =
        std::uint64_t{static_cast<unsigned char>(tens)} | std::uint64_t{static_cast<unsigned char>(ones)} << 8;
    words[value] = digits << shift | around;
  }
  return words;
}

// The month and the slashes around it, in a line's first eight bytes.
inline constexpr LineWords kMonthWords = LineWordsOf(40, std::uint64_t{'/'} << 32 | std::uint64_t{'/'} << 56);
// The day and the mark of a line, up to the text.
inline constexpr LineWords kBirthdayDayAndMark = LineWordsOf(0, std::uint64_t{0x20787820} << 16);   // " xx "
inline constexpr LineWords kAnniversaryDayAndMark = LineWordsOf(0, std::uint64_t{0x206120} << 16);  // " a "

}  // namespace list_rules

// The two bytes that the month and day formula, (b1 - '0') * 10 + (b2 - '0')
// kept as its low 8 bits, maps to `value`: digits and "?" where they give it
// (7 as "07", 165 as "??", 105 as "9?"), else the tens as the character that
// many places after "0" and the units as a digit (100 as ":0", 255 as "I5").
std::array<char, 2> TwoDigitBytesFor(std::uint8_t value);

// Where the list writes the text of `kind`: an anniversary's line never
// carries the "b" that would move it.
constexpr std::size_t WrittenTextColumn(DataKind kind) {
  return kind == DataKind::Anniversary ? kAnniversaryTextColumn : kBirthdayTextColumn;
}

// The longest text a line of `kind` carries in one piece.
constexpr std::size_t MaxLineTextBytes(DataKind kind) { return kMaxPieceBytes - WrittenTextColumn(kind); }
static_assert(kMostPlainTextBytes <= MaxLineTextBytes(DataKind::Birthday) &&
              kMostPlainTextBytes <= MaxLineTextBytes(DataKind::Anniversary));

// Whether a line carries a record whose year holds a line feed: only the
// short line that ended there.
bool IsShortLine(const Record& record);

// Whether a line carries the record: WhyNoLineCarries without the why.
// Inline, as it runs once a record in every reading; a record that the
// reading found plain is not looked at again.
inline bool LineCarries(const PdbRecord& record, DataKind kind) {
  if (record.plain) return true;
  if (!StartsRecordLine(record.year[0])) return false;
  if (record.year[1] == '\n' || record.year[2] == '\n' || record.year[3] == '\n') return IsShortLine(record);
  return record.text.size() <= MaxLineTextBytes(kind) && TextLength(record.text) == record.text.size();
}

// nullopt when a line carries the record.
std::optional<UncarriedRecord> WhyNoLineCarries(const PdbRecord& record, std::size_t index, DataKind kind);

// How many of `records`, from the first, a line carries each: the index of the
// first that none carries, or all of them.
inline std::size_t CarriedFromTheStart(std::span<const PdbRecord> records, DataKind kind) {
  std::size_t count = 0;
  while (count < records.size() && LineCarries(records[count], kind)) ++count;
  return count;
}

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

  // The lines of `records`, in order; only for records that a line carries
  // each. A run of lines is put in place one after another, with no check of
  // the room for each.
  void Write(std::span<const PdbRecord> records) {
    PutLines(records, [](const PdbRecord&) { return true; });
  }
  // The lines of `records` from the first up to the first that no line
  // carries; returns how many it wrote. Judged as each line is put, in the
  // same loop.
  std::size_t WriteCarried(std::span<const PdbRecord> records) {
    const DataKind kind = kind_;
    return PutLines(records, [kind](const PdbRecord& record) { return LineCarries(record, kind); });
  }
  // The list's heading (ListHeadingFor), gathered with the lines after it.
  void WriteHeading(std::string_view heading) { lines_.Write(heading); }
  void Flush() { lines_.Flush(); }

  // Puts the record's line at `at`, which has room for kMaxSourceLineBytes;
  // returns its length. Inline, as it runs once a record.
  static std::size_t PutSourceLine(char* at, const Record& record, DataKind kind);

 private:
  // What a plain line of the kind holds around its date (PutPlainLine).
  struct PlainLayout {
    DataKind kind;
    std::size_t textColumn;
    const list_rules::LineWords* dayAndMark;  // the line's bytes 8 to 15 up to the text, for every day
    std::uint64_t textLanes;                  // and those of them that are the text's
  };
  static constexpr PlainLayout PlainLayoutOf(DataKind kind);
  // PutSourceLine for a record that the reading found plain, with a text that
  // reaches the line's sixteenth byte; returns the line's end
  // (list_writer_fast.h says what it reads).
  static char* PutPlainLine(char* line, const PdbRecord& record, const PlainLayout& layout);
  // Whether the line from `line` to `end` is the one PutSourceLine puts.
  static bool IsSourceLine(const char* line, const char* end, const Record& record, DataKind kind);
  // PutLines for the writer's kind, a constant in each line.
  template <DataKind Kind, typename Takes>
  std::size_t PutLinesOf(std::span<const PdbRecord> records, Takes takes);

  // The lines of `records` from the first while `takes` says yes of each; how many.
  template <typename Takes>
  std::size_t PutLines(std::span<const PdbRecord> records, Takes takes);

  GatheredWrites lines_;  // each line is put in place
  DataKind kind_;
};

namespace list_rules {

// Puts the line of a record whose year holds a line feed where that short
// line ended (IsShortLine); 0 for any other record.
std::size_t PutShortLine(char* line, const Record& record);

static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");

template <typename Bytes>
inline std::uint64_t WordOf(const Bytes& bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes.data(), sizeof bytes);
  return value;
}

// A line's first eight bytes: the year, the month and their slashes.
inline std::uint64_t DateWord(const Record& record) { return WordOf(record.year) | kMonthWords[record.month]; }

inline void PutWord(char* at, std::uint64_t word) { std::memcpy(at, &word, sizeof word); }

}  // namespace list_rules

inline std::size_t SourceLineWriter::PutSourceLine(char* const line, const Record& record, DataKind kind) {
  if (record.text.empty()) {
    if (const std::size_t end = list_rules::PutShortLine(line, record)) return end;
  }
  // Between the day and the text: a mark in columns 11 and 12 for birthdays,
  // and for anniversaries a column 11 that is not "b", so the text stays at
  // 13. The date and the mark go in two stores of eight bytes, put together
  // in registers; the line has room, and the text or the line feed
  // overwrites what lies past the mark.
  const list_rules::LineWords& dayAndMark =
      kind == DataKind::Anniversary ? list_rules::kAnniversaryDayAndMark : list_rules::kBirthdayDayAndMark;
  list_rules::PutWord(line, list_rules::DateWord(record));
  list_rules::PutWord(line + 8, dayAndMark[record.day]);
  const std::size_t textColumn = WrittenTextColumn(kind);
  // An empty text leaves no trailing blank: its column then lies past the
  // line's end, which reads as an empty text just the same.
  char* at = line + (record.text.empty() ? textColumn - 1 : textColumn);
  // A carried text fits; the cut only keeps a wrong call inside the line.
  const std::size_t room = kMaxSourceLineBytes - 1 - static_cast<std::size_t>(at - line);
  const std::size_t count = std::min(record.text.size(), room);
  CopyBytes(at, record.text.data(), count);
  at += count;
  *at++ = '\n';
  return static_cast<std::size_t>(at - line);
}

// The comment line at the top of the list: the kind and the database's name.
std::string ListHeadingFor(const PdbSummary& db);

std::vector<UncarriedRecord> UncarriedRecords(const PdbDatabase& db);

// The heading, then the line of every record that a line carries, in file order.
void WriteSourceList(ByteSink& out, const PdbDatabase& db);

}  // namespace korvel

// The writer's fast path, apart with its contract.
#include "convert/format/list_writer_fast.h"  // IWYU pragma: export
