#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "convert/format/blocks.h"
#include "convert/format/data_kind.h"
#include "convert/format/source_list_fast.h"
#include "convert/format/text_stops.h"

namespace korvel {

// A source list is read in pieces of at most this many bytes; a longer line is
// cut into several pieces and each piece is judged as a line of its own.
inline constexpr std::size_t kMaxPieceBytes = 639;

// The length of the piece at the start of `buffered`, as a 640-byte line
// reader cuts it: through the first line feed, else kMaxPieceBytes, else,
// where `atEnd` says nothing follows, all of it. 0 when nothing is left or the
// piece may go on past `buffered`.
inline std::size_t PieceLength(std::string_view buffered, bool atEnd) {
  const std::size_t window = buffered.size() < kMaxPieceBytes ? buffered.size() : kMaxPieceBytes;
  if (window == 0) return 0;
  if (const void* lineFeed = std::memchr(buffered.data(), '\n', window)) {
    return static_cast<std::size_t>(static_cast<const char*>(lineFeed) - buffered.data()) + 1;
  }
  return window == kMaxPieceBytes || atEnd ? window : 0;
}

// How much of `buffered`, which more bytes may follow, is whole pieces: up to
// its last line feed, as every line feed ends a piece; without one in the last
// piece's reach, as far as PieceLength cuts it. What is left is shorter than a
// piece.
inline std::size_t WholePiecesLength(std::string_view buffered) {
  const std::size_t reach = buffered.size() > kMaxPieceBytes ? buffered.size() - kMaxPieceBytes : 0;
  if (const std::size_t lineFeed = LastLineFeed(buffered.substr(reach)); lineFeed != std::string_view::npos) {
    return reach + lineFeed + 1;
  }
  std::size_t whole = 0;
  while (const std::size_t length = PieceLength(buffered.substr(whole), false)) whole += length;
  return whole;
}

// One line (or piece of an over-long line) as the record rules see it: the
// piece's own bytes, a zero byte among them included, with every byte past its
// end reading as zero, so no field ever takes bytes of another line.
class SourceLine {
 public:
  explicit SourceLine(std::string_view piece) : bytes_(piece) {}

  unsigned char at(std::size_t column) const {
    return column < bytes_.size() ? static_cast<unsigned char>(bytes_[column]) : 0;
  }
  std::string_view bytes() const { return bytes_; }

 private:
  std::string_view bytes_;
};

// A record line starts with a decimal digit or "?". The byte is taken as a
// signed char, so 0x80 and above (a Shift-JIS lead byte, say) never start one;
// neither does "-".
constexpr bool StartsRecordLine(char firstByte) {
  const auto first = static_cast<signed char>(firstByte);
  return (first >= '0' && first <= '9') || first == '?';
}
bool IsRecordLine(const SourceLine& line);

// Where a record line's text begins: birthdays, and anniversaries without
// the "b" flag.
inline constexpr std::size_t kBirthdayTextColumn = 14;
inline constexpr std::size_t kAnniversaryTextColumn = 13;

// The two-digit formula: (tens - '0') * 10 + (ones - '0'), as its low 8 bits.
constexpr std::uint8_t TwoDigitValue(unsigned char tens, unsigned char ones) {
  return static_cast<std::uint8_t>((tens - '0') * 10 + (ones - '0'));
}

using YearBytes = std::array<char, 4>;

// Inline from here on: these run on every record line in every pass.
namespace line_rules {

inline constexpr std::size_t kYearColumn = 0;
inline constexpr std::size_t kMonthColumn = 5;
inline constexpr std::size_t kDayColumn = 8;
inline constexpr std::size_t kAnniversaryFlagColumn = 11;
inline constexpr std::size_t kFlaggedAnniversaryTextColumn = 24;

inline std::uint8_t TwoDigitField(const SourceLine& line, std::size_t column) {
  return TwoDigitValue(line.at(column), line.at(column + 1));
}

}  // namespace line_rules

inline YearBytes YearOf(const SourceLine& line) {
  YearBytes year{};
  if (line.bytes().size() >= line_rules::kYearColumn + year.size()) {
    std::memcpy(year.data(), line.bytes().data() + line_rules::kYearColumn, year.size());
    return year;
  }
  for (std::size_t i = 0; i < year.size(); ++i) {
    year[i] = static_cast<char>(line.at(line_rules::kYearColumn + i));
  }
  return year;
}

// Two-digit fields are computed, not validated: (d1 - '0') * 10 + (d2 - '0'),
// stored as its low 8 bits.
inline std::uint8_t MonthOf(const SourceLine& line) {
  return line_rules::TwoDigitField(line, line_rules::kMonthColumn);
}
inline std::uint8_t DayOf(const SourceLine& line) { return line_rules::TwoDigitField(line, line_rules::kDayColumn); }

// Where a record line's text begins for `kind`; npos for Other, which has none.
[[gnu::always_inline]] inline std::size_t TextColumnOf(const SourceLine& line, DataKind kind) {
  switch (kind) {
    case DataKind::Birthday:
      return kBirthdayTextColumn;
    case DataKind::Anniversary:
      return line.at(line_rules::kAnniversaryFlagColumn) == 'b' ? line_rules::kFlaggedAnniversaryTextColumn
                                                                : kAnniversaryTextColumn;
    case DataKind::Other:
      break;
  }
  return std::string_view::npos;
}

// The record's text: from the kind's text column to the first space, tab, CR, LF,
// "#" or zero byte. Those stop bytes are all below 0x40, so the scan never ends
// inside a Shift-JIS character. Empty where the line ends before its text column.
// Always inlined: in a pass's loop the kind is the same for every line, and
// the choice of column goes out of the loop.
[[gnu::always_inline]] inline std::string_view TextOf(const SourceLine& line, DataKind kind) {
  const std::size_t column = TextColumnOf(line, kind);
  const std::string_view bytes = line.bytes();
  if (column >= bytes.size()) return {};
  const std::string_view rest = bytes.substr(column);
  // Most texts are short, and the bytes before them are the line's.
  if (rest.size() < blocks::kBlock && bytes.size() >= blocks::kBlock) {
    return rest.substr(0, line_rules::ShortTextLength(bytes.data() + bytes.size(), rest.size()));
  }
  return rest.substr(0, TextLength(rest));
}

}  // namespace korvel
