#include "convert/format/palm_db.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korvel {
namespace {

bool IsShiftJisLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

}  // namespace

std::string_view TypeCodeOf(DataKind kind) {
  switch (kind) {
    case DataKind::Birthday:
      return "BthD";
    case DataKind::Anniversary:
      return "AnvD";
    case DataKind::Other:
      break;
  }
  return "DiaD";
}

bool BeginsAsDatabase(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes || bytes.substr(kCreatorOffset, kCreatorCode.size()) != kCreatorCode) return false;
  const std::string_view type = bytes.substr(kTypeOffset, 4);
  return type == TypeCodeOf(DataKind::Birthday) || type == TypeCodeOf(DataKind::Anniversary);
}

std::string WholeCharactersWithin(std::string_view text, std::size_t limit) {
  std::size_t kept = 0;
  while (kept < text.size()) {
    const bool doubleByte = IsShiftJisLeadByte(static_cast<unsigned char>(text[kept])) && kept + 1 < text.size();
    const std::size_t next = kept + (doubleByte ? 2 : 1);
    if (next > limit) break;
    kept = next;
  }
  return std::string(text.substr(0, kept));
}

std::string ShortenDbName(std::string_view name) { return WholeCharactersWithin(name, kMaxDbNameBytes); }

void WriteDbHeader(ByteSink& out, std::uint16_t recordCount, std::string_view dbName, DataKind kind) {
  std::array<char, kHeaderBytes> image{};
  std::copy_n(dbName.begin(), std::min(dbName.size(), kNameFieldBytes - 1), image.data());
  std::memcpy(image.data() + kTypeOffset, TypeCodeOf(kind).data(), 4);
  std::memcpy(image.data() + kCreatorOffset, kCreatorCode.data(), 4);
  StoreLittleEndian(image.data() + kRecordCountOffset, ReverseBytes(recordCount, 2), 2);
  out.Write(std::string_view(image.data(), image.size()));
}

}  // namespace korvel
