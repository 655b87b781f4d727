#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "convert/format/data_kind.h"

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

YearBytes YearOf(const SourceLine& line);
// Two-digit fields are computed, not validated: (d1 - '0') * 10 + (d2 - '0'),
// stored as its low 8 bits.
std::uint8_t MonthOf(const SourceLine& line);
std::uint8_t DayOf(const SourceLine& line);

// The record's text: from the kind's text column to the first space, tab, CR, LF,
// "#" or zero byte. Those stop bytes are all below 0x40, so the scan never ends
// inside a Shift-JIS character. Empty where the line ends before its text column.
std::string_view TextOf(const SourceLine& line, DataKind kind);

// The length of the text at the start of `rest`: up to its first space, tab,
// CR, LF, "#" or zero byte.
std::size_t TextLength(std::string_view rest);

}  // namespace korvel
