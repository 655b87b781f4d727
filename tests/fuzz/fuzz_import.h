#pragma once

// Fuzzes an import of contacts or calendars: whatever the bytes, it either
// refuses them with a message in both languages, or gives list lines that are
// each a record line of code page 932; given in blocks of any size, it gives
// the same lines, or the same refusal, as in one piece.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/cp932.h"
#include "convert/error.h"
#include "convert/format/source_list.h"
#include "convert/import.h"
#include "tests/fuzz/fuzz_support.h"

namespace korvel::fuzz {

inline std::optional<std::string> Imported(SourceFormat format, std::string_view source, DataKind kind,
                                           std::size_t block, std::string& refusal) {
  Importer importer(format, kind, {}, "source");
  std::string list;
  try {
    for (std::size_t at = 0;; at += block) {
      const bool atEnd = at + block >= source.size();
      importer.Import(source.substr(std::min(at, source.size()), block), atEnd, list);
      if (atEnd) return list;
    }
  } catch (const ConvertError& error) {
    using messages::Language;
    Require(!error.Describe(Language::English).empty() && !error.Describe(Language::Japanese).empty());
    refusal = error.what();
    return std::nullopt;
  }
}

inline int FuzzImport(SourceFormat format, const std::uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  const DataKind kind = size > 0 && (data[size - 1] & 1) ? DataKind::Anniversary : DataKind::Birthday;
  std::string refusal;
  const std::optional<std::string> whole = Imported(format, source, kind, source.size() + 1, refusal);
  std::string blockRefusal;
  const std::size_t block = 1 + (size > 0 ? data[0] % 61 : 0);
  Require(Imported(format, source, kind, block, blockRefusal) == whole && blockRefusal == refusal);
  if (!whole) return 0;
  Require(cp932::IsCodePage932(*whole));
  // A line may fill a whole piece before its line feed, which then reads as
  // an empty line: the text still comes back whole.
  for (std::string_view rest = *whole; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    Require(end != std::string_view::npos && end <= kMaxPieceBytes && StartsRecordLine(rest[0]));
    rest.remove_prefix(end + 1);
  }
  return 0;
}

}  // namespace korvel::fuzz
