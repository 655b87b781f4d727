// Fuzzes reading a list in any encoding: whatever the bytes, the conversion
// either refuses them with a message in both languages and writes nothing, or
// reads code page 932 that converts into the very database that this code
// page 932, told as such, gives. Turned into code page 932 in blocks of any
// size, the list gives the same bytes, or the same refusal, as in one piece.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "convert/conversion.h"
#include "convert/cp932.h"
#include "convert/encoding.h"
#include "convert/error.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using korvel::fuzz::ReadAll;
using korvel::fuzz::Require;

// A list whose first line names the columns of a CSV export would be read as one.
const korvel::ImportOptions kList{.from = korvel::FormatChoice::List};

// The code page 932 of `list`, turned in blocks of `block` bytes; nullopt
// for a refusal, whose sentence is kept in `refusal`.
std::optional<std::string> Transcoded(std::string_view list, const std::string& path, std::size_t block,
                                      std::string& refusal) {
  korvel::ListTranscoder transcoder(korvel::DetectEncoding(list, true), path);
  std::string out;
  try {
    for (std::size_t at = 0;; at += block) {
      const std::string_view raw = list.substr(at, block);
      const bool atEnd = at + block >= list.size();
      std::string turned(raw.size() + korvel::ListTranscoder::kMaxHeldBytes, '\0');
      out.append(turned.data(), transcoder.Transcode(raw, atEnd, turned.data()));
      if (atEnd) return out;
    }
  } catch (const korvel::ConvertError& error) {
    refusal = error.what();
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  static const korvel::fuzz::WorkFolder folder;
  const std::string source = folder / "list.tbl";
  const std::string output = folder / "list.pdb";
  std::filesystem::remove(output);
  korvel::fuzz::WriteAll(source, list);

  std::string refusal;
  const std::optional<std::string> whole = Transcoded(list, source, list.size() + 1, refusal);
  std::string blockRefusal;
  const std::size_t block = 1 + (size > 0 ? data[0] % 61 : 0);
  Require(Transcoded(list, source, block, blockRefusal) == whole && blockRefusal == refusal);

  const korvel::DataKind kind =
      size > 0 && (data[size - 1] & 1) ? korvel::DataKind::Anniversary : korvel::DataKind::Birthday;
  try {
    korvel::Convert({source, "fuzz", output, kind, false, korvel::EncodingChoice::Auto, kList});
  } catch (const korvel::ConvertError& error) {
    using korvel::messages::Language;
    Require(!whole && error.what() == refusal);
    Require(!error.Describe(Language::English).empty() && !error.Describe(Language::Japanese).empty());
    Require(!std::filesystem::exists(output));
    return 0;
  }
  Require(whole.has_value());
  const korvel::Detection detected = korvel::DetectEncoding(list, true);
  if (detected.encoding != korvel::ListEncoding::Cp932) Require(korvel::cp932::IsCodePage932(*whole));
  const std::string database = ReadAll(output);
  korvel::fuzz::WriteAll(source, *whole);
  korvel::Convert({source, "fuzz", output, kind, false, korvel::EncodingChoice::Cp932, kList});
  Require(ReadAll(output) == database);
  return 0;
}
