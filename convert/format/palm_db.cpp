#include "convert/format/palm_db.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korvel {
namespace {

bool IsShiftJisLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// Stores the low `count` bytes of `value` least significant first.
template <std::size_t N>
void StoreLittleEndian(std::array<char, N>& image, std::size_t offset, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) {
    image[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

}  // namespace

std::uint32_t ReverseBytes(std::uint32_t value, int count) {
  std::uint32_t result = value & 0xFF;
  for (int i = 1; i < count; ++i) {
    result <<= 8;
    value >>= 8;
    result |= value & 0xFF;
  }
  return result;
}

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

std::string ShortenDbName(std::string_view name) {
  std::size_t kept = 0;
  while (kept < name.size()) {
    const bool doubleByte = IsShiftJisLeadByte(static_cast<unsigned char>(name[kept])) && kept + 1 < name.size();
    const std::size_t next = kept + (doubleByte ? 2 : 1);
    if (next > kMaxDbNameBytes) break;
    kept = next;
  }
  return std::string(name.substr(0, kept));
}

void WriteDbHeader(ByteSink& out, std::uint16_t recordCount, std::string_view dbName, DataKind kind) {
  std::array<char, kHeaderBytes> image{};
  std::copy_n(dbName.begin(), std::min(dbName.size(), kNameFieldBytes - 1), image.data());
  std::memcpy(image.data() + kTypeOffset, TypeCodeOf(kind).data(), 4);
  std::memcpy(image.data() + kCreatorOffset, kCreatorCode.data(), 4);
  StoreLittleEndian(image, kRecordCountOffset, ReverseBytes(recordCount, 2), 2);
  out.Write(std::string_view(image.data(), image.size()));
}

void WriteRecordEntry(ByteSink& out, std::uint32_t recordOffset) {
  std::array<char, kRecordEntryBytes> entry{};
  StoreLittleEndian(entry, 0, ReverseBytes(recordOffset, 4), 4);
  out.Write(std::string_view(entry.data(), entry.size()));
}

void WriteRecord(ByteSink& out, const Record& record) {
  // Short records go to the sink in one write; a long text is not copied twice.
  constexpr std::size_t kAssembledText = 64;
  std::array<char, kRecordFixedBytes + kAssembledText + 1> image;
  std::memset(image.data(), 0, kRecordFixedBytes);
  image[0] = static_cast<char>(record.month);
  image[1] = static_cast<char>(record.day);
  std::memcpy(image.data() + 2, record.year.data(), record.year.size());
  image[kMarkerOffset] = kRecordMarker;
  if (record.text.size() <= kAssembledText) {
    *std::copy(record.text.begin(), record.text.end(), image.begin() + kRecordFixedBytes) = '\0';
    out.Write(std::string_view(image.data(), RecordBytes(record.text.size())));
    return;
  }
  out.Write(std::string_view(image.data(), kRecordFixedBytes));
  out.Write(record.text);
  constexpr char kTextEnd = '\0';
  out.Write(std::string_view(&kTextEnd, 1));
}

}  // namespace korvel
