// Fuzzes the record rules on one piece of a source list: whatever the bytes,
// the fields come from the piece alone and the text obeys its rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "convert/format/source_list.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::size_t TextColumn(const korvel::SourceLine& line, korvel::DataKind kind) {
  if (kind == korvel::DataKind::Birthday) return 14;
  return line.at(11) == 'b' ? 24 : 13;
}

bool IsStop(char byte) {
  return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t' || byte == '#' || byte == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > korvel::kMaxPieceBytes) size = korvel::kMaxPieceBytes;
  const std::string_view piece(reinterpret_cast<const char*>(data), size);
  const korvel::SourceLine line(piece);

  const bool startsWithDigitOrQuestion = size > 0 && ((data[0] >= '0' && data[0] <= '9') || data[0] == '?');
  Require(korvel::IsRecordLine(line) == startsWithDigitOrQuestion);

  // The piece's own bytes, zero bytes included; past its end every byte reads zero.
  for (std::size_t column = 0; column < 25; ++column) {
    Require(line.at(column) == (column < size ? data[column] : 0));
  }
  const auto expectedMonth = static_cast<std::uint8_t>((line.at(5) - '0') * 10 + (line.at(6) - '0'));
  Require(korvel::MonthOf(line) == expectedMonth);

  for (const korvel::DataKind kind : {korvel::DataKind::Birthday, korvel::DataKind::Anniversary}) {
    const std::string_view text = korvel::TextOf(line, kind);
    const std::size_t column = TextColumn(line, kind);
    Require(text.size() <= 626);
    if (text.empty()) {
      // Empty only where the line ends before the column or a stop byte is there.
      Require(column >= size || IsStop(piece[column]));
      continue;
    }
    Require(text.data() == piece.data() + column);
    for (const char byte : text) Require(!IsStop(byte));
    const std::size_t end = column + text.size();
    Require(end == size || IsStop(piece[end]));
  }
  Require(korvel::TextOf(line, korvel::DataKind::Other).empty());
  return 0;
}
