// Fuzzes reading contacts: whatever the bytes, the import either refuses
// them with a message in both languages, or gives list lines that are each a
// record line of code page 932; given in blocks of any size, it gives the
// same lines, or the same refusal, as in one piece.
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

namespace {

using korvel::fuzz::Require;

std::optional<std::string> Imported(std::string_view cards, korvel::DataKind kind, std::size_t block,
                                    std::string& refusal) {
  korvel::Importer importer(korvel::SourceFormat::Vcard, kind, {}, "cards.vcf");
  std::string list;
  try {
    for (std::size_t at = 0;; at += block) {
      const bool atEnd = at + block >= cards.size();
      importer.Import(cards.substr(std::min(at, cards.size()), block), atEnd, list);
      if (atEnd) return list;
    }
  } catch (const korvel::ConvertError& error) {
    using korvel::messages::Language;
    Require(!error.Describe(Language::English).empty() && !error.Describe(Language::Japanese).empty());
    refusal = error.what();
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string cards(reinterpret_cast<const char*>(data), size);
  const korvel::DataKind kind =
      size > 0 && (data[size - 1] & 1) ? korvel::DataKind::Anniversary : korvel::DataKind::Birthday;
  std::string refusal;
  const std::optional<std::string> whole = Imported(cards, kind, cards.size() + 1, refusal);
  std::string blockRefusal;
  const std::size_t block = 1 + (size > 0 ? data[0] % 61 : 0);
  Require(Imported(cards, kind, block, blockRefusal) == whole && blockRefusal == refusal);
  if (!whole) return 0;
  Require(korvel::cp932::IsCodePage932(*whole));
  for (std::string_view rest = *whole; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    Require(end != std::string_view::npos && end < korvel::kMaxPieceBytes && korvel::StartsRecordLine(rest[0]));
    rest.remove_prefix(end + 1);
  }
  return 0;
}
