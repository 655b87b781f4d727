#include "convert/format/source_list.h"

#include "convert/format/list_source.h"
#include "convert/format/record.h"

#include <algorithm>
#include <bit>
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
  bool NextRecordPiece(std::string_view& piece) override { return NextRecordPieceOf(*this, piece); }

 private:
  std::string_view rest_;
};

using Block = unsigned char __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little, "FirstStopIn reads the lanes little-endian");
constexpr std::size_t kBlock = sizeof(Block);

// The bytes that end a text; the text is copied up to a zero byte, so that ends it too.
// A table, for the short texts looked at byte by byte.
constexpr std::array<bool, 256> kTextStops = [] {
  std::array<bool, 256> stops{};
  for (const unsigned char stop : {' ', '\n', '\r', '\t', '#', '\0'}) stops[stop] = true;
  return stops;
}();

Block BlockAt(const char* bytes) {
  Block block;
  std::memcpy(&block, bytes, kBlock);
  return block;
}

// Letters and Shift-JIS bytes all lie above "#" (0x23), the highest stop
// byte, so a block without a byte below 0x24 is passed over at once.
bool MayHoldStop(const Block& block) {
  const auto low = block < 0x24;
  std::uint64_t halves[2];
  std::memcpy(halves, &low, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// Where the first stop byte of `block` lies, kBlock when it holds none. Each
// lane of a comparison is 0 or all ones, so the first set bit of the two
// halves, by eight, is that byte's place.
std::size_t FirstStopIn(const Block& block) {
  const auto stops =
      (block == ' ') | (block == '\n') | (block == '\r') | (block == '\t') | (block == '#') | (block == 0);
  std::uint64_t halves[2];
  std::memcpy(halves, &stops, sizeof halves);
  if (halves[0] != 0) return static_cast<std::size_t>(__builtin_ctzll(halves[0])) / 8;
  if (halves[1] != 0) return 8 + static_cast<std::size_t>(__builtin_ctzll(halves[1])) / 8;
  return kBlock;
}

}  // namespace

// Sixteen bytes at a time (vector extensions of GCC and Clang: SSE2 on
// x86-64, NEON on ARM, SIMD128 in WebAssembly, plain words elsewhere). The
// last bytes are looked at in the block that ends with them: the bytes it
// shares with the block before hold no stop. A text shorter than a block is
// looked at byte by byte.
std::size_t TextLength(std::string_view rest) {
  const std::size_t size = rest.size();
  if (size < kBlock) {
    std::size_t length = 0;
    while (length < size && !kTextStops[static_cast<unsigned char>(rest[length])]) ++length;
    return length;
  }
  std::size_t start = 0;
  for (; start + kBlock <= size; start += kBlock) {
    const Block block = BlockAt(rest.data() + start);
    if (MayHoldStop(block)) {
      if (const std::size_t stop = FirstStopIn(block); stop < kBlock) return start + stop;
    }
  }
  if (start == size) return size;
  start = size - kBlock;
  return start + FirstStopIn(BlockAt(rest.data() + start));
}

bool IsRecordLine(const SourceLine& line) { return StartsRecordLine(static_cast<char>(line.at(0))); }

YearBytes YearOf(const SourceLine& line) {
  YearBytes year{};
  // Taken whole where the line holds it, as nearly every record line does.
  if (line.bytes().size() >= kYearColumn + year.size()) {
    std::memcpy(year.data(), line.bytes().data() + kYearColumn, year.size());
    return year;
  }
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
