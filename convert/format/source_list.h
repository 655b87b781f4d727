#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "convert/format/data_kind.h"

namespace korvel {

// A source list is read in pieces of at most this many bytes; a longer line is
// cut into several pieces and each piece is judged as a line of its own.
inline constexpr std::size_t kMaxPieceBytes = 639;

// Blocks of bytes, for the scans that every line of every pass takes.
namespace line_rules {

// Sixteen bytes at once, by the vector extensions of GCC and Clang (SSE2 on
// x86-64, NEON on ARM, SIMD128 in WebAssembly, plain words elsewhere).
using Block = unsigned char __attribute__((vector_size(16)));
inline constexpr std::size_t kBlock = sizeof(Block);

inline Block BlockAt(std::string_view bytes, std::size_t at) {
  Block block;
  std::memcpy(&block, bytes.data() + at, kBlock);
  return block;
}

// Four blocks as one: the least of each byte position, which lies below a
// bound wherever one of the four bytes does.
inline Block LeastOfFour(std::string_view bytes, std::size_t at) {
  const Block a = BlockAt(bytes, at);
  const Block b = BlockAt(bytes, at + kBlock);
  const Block c = BlockAt(bytes, at + 2 * kBlock);
  const Block d = BlockAt(bytes, at + 3 * kBlock);
  const Block ab = a < b ? a : b;
  const Block cd = c < d ? c : d;
  return ab < cd ? ab : cd;
}

// A comparison of blocks gives 0xFF in each byte where it holds: its two
// halves as words.
template <typename Lanes>
inline std::array<std::uint64_t, 2> HalvesOf(Lanes lanes) {
  static_assert(sizeof lanes == 2 * sizeof(std::uint64_t));
  std::array<std::uint64_t, 2> halves;
  std::memcpy(halves.data(), &lanes, sizeof halves);
  return halves;
}

// Whether a comparison holds in any byte.
template <typename Lanes>
inline bool AnyByteSet(Lanes lanes) {
  const auto halves = HalvesOf(lanes);
  return (halves[0] | halves[1]) != 0;
}

// Where a comparison first holds; kBlock where it never does.
template <typename Lanes>
inline std::size_t FirstByteSet(Lanes lanes) {
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
  const auto halves = HalvesOf(lanes);
  if (halves[0] != 0) return static_cast<std::size_t>(std::countr_zero(halves[0])) / 8;
  if (halves[1] != 0) return 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
  return kBlock;
}

// Where a comparison last holds; kBlock where it never does.
template <typename Lanes>
inline std::size_t LastByteSet(Lanes lanes) {
  const auto halves = HalvesOf(lanes);
  constexpr int kTopBit = 63;
  if (halves[1] != 0) return 8 + static_cast<std::size_t>(kTopBit - std::countl_zero(halves[1])) / 8;
  if (halves[0] != 0) return static_cast<std::size_t>(kTopBit - std::countl_zero(halves[0])) / 8;
  return kBlock;
}

}  // namespace line_rules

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

// Where the last line feed of `bytes` lies, or npos: a block at a time from
// its end, as a read of a list mostly ends inside a line.
inline std::size_t LastLineFeed(std::string_view bytes) {
  using line_rules::kBlock;
  std::size_t end = bytes.size();
  for (; end >= kBlock; end -= kBlock) {
    const std::size_t last = line_rules::LastByteSet(line_rules::BlockAt(bytes, end - kBlock) == '\n');
    if (last != kBlock) return end - kBlock + last;
  }
  return bytes.substr(0, end).rfind('\n');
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

// The bytes that end a text; the text is copied up to a zero byte, so that ends it too.
inline constexpr std::array<bool, 256> kTextStops = [] {
  std::array<bool, 256> stops{};
  for (const unsigned char stop : {' ', '\n', '\r', '\t', '#', '\0'}) stops[stop] = true;
  return stops;
}();

// Bytes below kStopBound, just past the highest stop byte ("#"), may stop a
// text; letters and Shift-JIS bytes all lie above it.
constexpr unsigned char StopBoundOf(const std::array<bool, 256>& stops) {
  std::size_t bound = 0;
  for (std::size_t byte = 0; byte != stops.size(); ++byte) {
    if (stops[byte]) bound = byte + 1;
  }
  return static_cast<unsigned char>(bound);
}
inline constexpr unsigned char kStopBound = StopBoundOf(kTextStops);
static_assert(kStopBound == '#' + 1 && kStopBound < 0x40, "no stop byte can be a Shift-JIS trail byte");
inline bool MayHoldStop(Block block) { return AnyByteSet(block < kStopBound); }
inline std::size_t FirstMayBeStop(Block block) { return FirstByteSet(block < kStopBound); }

// A block of 0xFF, one of zero and one of 0xFF again: the blocks read from
// it keep the lanes of a block before a place, or from it on.
inline constexpr std::array<unsigned char, 3 * kBlock> kLaneMasks = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// 0xFF in the lanes before `end` (at most kBlock), zero from it on.
inline Block LanesBefore(std::size_t end) {
  Block lanes;
  std::memcpy(&lanes, kLaneMasks.data() + kBlock - end, kBlock);
  return lanes;
}
// 0xFF in the lanes from `first` (at most kBlock) on, zero before it.
inline Block LanesFrom(std::size_t first) {
  Block lanes;
  std::memcpy(&lanes, kLaneMasks.data() + 2 * kBlock - first, kBlock);
  return lanes;
}

// The length of a text shorter than a block that the line's bytes before it
// make up to one: the block that ends with the text, read from `end`, looked
// at from the text's first lane on.
inline std::size_t ShortTextLength(const char* end, std::size_t size) {
  const std::size_t first = kBlock - size;
  Block block;
  std::memcpy(&block, end - kBlock, kBlock);
  const auto candidates = (block < kStopBound) & LanesFrom(first);
  for (std::size_t lane = FirstByteSet(candidates); lane != kBlock;
       lane = FirstByteSet(candidates & LanesFrom(lane + 1))) {
    if (kTextStops[block[lane]]) return lane - first;
  }
  return size;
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

// The length of the text at the start of `rest`: up to its first space, tab,
// CR, LF, "#" or zero byte. Sixty-four bytes at a time while none lies below
// kStopBound, then sixteen, going to each such byte to see whether it stops the
// text (a control or "!" does not); the last few bytes in the block that ends
// `rest` where it has one, else one by one.
inline std::size_t TextLength(std::string_view rest) {
  using line_rules::kBlock;
  const std::size_t size = rest.size();
  std::size_t length = 0;
  while (size - length >= 4 * kBlock && !line_rules::MayHoldStop(line_rules::LeastOfFour(rest, length))) {
    length += 4 * kBlock;
  }
  while (size - length >= kBlock) {
    const std::size_t candidate = line_rules::FirstMayBeStop(line_rules::BlockAt(rest, length));
    length += candidate;
    if (candidate == kBlock) continue;
    if (line_rules::kTextStops[static_cast<unsigned char>(rest[length])]) return length;
    ++length;
  }
  // The last few bytes in the block that ends `rest`, where it has one.
  if (size >= kBlock && length < size) return length + line_rules::ShortTextLength(rest.data() + size, size - length);
  while (length < size && !line_rules::kTextStops[static_cast<unsigned char>(rest[length])]) ++length;
  return length;
}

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
  if (rest.size() < line_rules::kBlock && bytes.size() >= line_rules::kBlock) {
    return rest.substr(0, line_rules::ShortTextLength(bytes.data() + bytes.size(), rest.size()));
  }
  return rest.substr(0, TextLength(rest));
}

}  // namespace korvel
