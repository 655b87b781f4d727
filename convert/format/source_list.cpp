#include "convert/format/source_list.h"

#include "convert/format/list_source.h"
#include "convert/format/record.h"

#include <algorithm>
#include <cstring>

namespace korvel {
namespace {

constexpr std::size_t kYearColumn = 0;
constexpr std::size_t kMonthColumn = 5;
constexpr std::size_t kDayColumn = 8;
constexpr std::size_t kAnniversaryFlagColumn = 11;
constexpr std::size_t kFlaggedAnniversaryTextColumn = 24;

std::uint8_t TwoDigitField(const SourceLine& line, std::size_t column) {
  return TwoDigitValue(line.at(column), line.at(column + 1));
}

// Cuts a list in memory as the line reader cuts a file.
class BytePass final : public ListPass {
 public:
  explicit BytePass(std::string_view bytes) : rest_(bytes) {}
  bool Next(std::string_view& piece) override {
    const std::size_t length = PieceLength(rest_, true);
    if (length == 0) return false;
    piece = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return true;
  }

 private:
  std::string_view rest_;
};

// The bytes that end a text; the text is copied up to a zero byte, so that ends it too.
// A table, because this scan runs over every record in every pass.
constexpr std::array<bool, 256> kTextStops = [] {
  std::array<bool, 256> stops{};
  for (const unsigned char stop : {' ', '\n', '\r', '\t', '#', '\0'}) stops[stop] = true;
  return stops;
}();

// Sixteen bytes at once, by the vector extensions of GCC and Clang (SSE2 on
// x86-64, NEON on ARM, SIMD128 in WebAssembly, plain words elsewhere).
using Block = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kBlock = sizeof(Block);

// Whether any of the sixteen bytes at `at` lies below 0x24 ("#", the highest
// stop byte); letters and Shift-JIS bytes all lie above it.
bool MayHoldStop(std::string_view rest, std::size_t at) {
  Block block;
  std::memcpy(&block, rest.data() + at, kBlock);
  const auto low = block < 0x24;
  std::uint64_t halves[2];
  std::memcpy(halves, &low, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace

// A block at a time while none of its bytes lies below 0x24, the last block
// being the bytes that end the text (what it shares with the block before
// was passed already); from the first block that may hold a stop, byte by byte.
std::size_t TextLength(std::string_view rest) {
  const std::size_t size = rest.size();
  std::size_t length = 0;
  while (size >= kBlock && length < size) {
    const std::size_t at = std::min(length, size - kBlock);
    if (MayHoldStop(rest, at)) break;
    length = at + kBlock;
  }
  while (length < size && !kTextStops[static_cast<unsigned char>(rest[length])]) ++length;
  return length;
}

bool IsRecordLine(const SourceLine& line) { return StartsRecordLine(static_cast<char>(line.at(0))); }

YearBytes YearOf(const SourceLine& line) {
  YearBytes year{};
  for (std::size_t i = 0; i < year.size(); ++i) {
    year[i] = static_cast<char>(line.at(kYearColumn + i));
  }
  return year;
}

std::uint8_t MonthOf(const SourceLine& line) { return TwoDigitField(line, kMonthColumn); }

std::uint8_t DayOf(const SourceLine& line) { return TwoDigitField(line, kDayColumn); }

std::string_view TextOf(const SourceLine& line, DataKind kind) {
  std::size_t column = 0;
  switch (kind) {
    case DataKind::Birthday:
      column = kBirthdayTextColumn;
      break;
    case DataKind::Anniversary:
      column = line.at(kAnniversaryFlagColumn) == 'b' ? kFlaggedAnniversaryTextColumn : kAnniversaryTextColumn;
      break;
    case DataKind::Other:
      return {};
  }
  const std::string_view bytes = line.bytes();
  if (column >= bytes.size()) return {};
  const std::string_view rest = bytes.substr(column);
  return rest.substr(0, TextLength(rest));
}

Record RecordOf(const SourceLine& line, DataKind kind) {
  return Record{YearOf(line), MonthOf(line), DayOf(line), TextOf(line, kind)};
}

std::unique_ptr<ListPass> ListBytes::Pass() { return std::make_unique<BytePass>(bytes_); }

}  // namespace korvel
