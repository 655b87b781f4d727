#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/format/byte_sink.h"
#include "convert/format/data_kind.h"
#include "convert/format/record.h"
#include "convert/format/source_list.h"

namespace korvel {

inline constexpr std::uint32_t kHeaderBytes = 78;
inline constexpr std::uint32_t kRecordEntryBytes = 8;
inline constexpr std::uint32_t kRecordFixedBytes = 16;
inline constexpr std::size_t kMaxDbNameBytes = 31;
inline constexpr std::uint32_t kMaxRecords = 65535;
inline constexpr std::string_view kCreatorCode = "Korv";

// The database's fields, where the writer and the reader find them: the
// header's from the start of the file,
inline constexpr std::size_t kNameFieldBytes = 32;  // the name, from offset 0
inline constexpr std::size_t kAttributesOffset = 32;
inline constexpr std::size_t kVersionOffset = 34;
inline constexpr std::size_t kCreationDateOffset = 36;
inline constexpr std::size_t kModificationDateOffset = 40;
inline constexpr std::size_t kBackupDateOffset = 44;
inline constexpr std::size_t kModificationNumberOffset = 48;
inline constexpr std::size_t kAppInfoOffset = 52;
inline constexpr std::size_t kSortInfoOffset = 56;
inline constexpr std::size_t kTypeOffset = 60;
inline constexpr std::size_t kCreatorOffset = 64;
inline constexpr std::size_t kUniqueIdSeedOffset = 68;
inline constexpr std::size_t kNextRecordListOffset = 72;
inline constexpr std::size_t kRecordCountOffset = 76;
static_assert(kRecordCountOffset + 2 == kHeaderBytes, "the record count ends the header");
// and a record's from its start.
inline constexpr std::size_t kMonthOffset = 0;
inline constexpr std::size_t kDayOffset = 1;
inline constexpr std::size_t kYearOffset = 2;
inline constexpr std::size_t kMarkerOffset = 6;
inline constexpr std::size_t kUnassignedOffset = 7;  // up to the text
static_assert(kUnassignedOffset + 9 == kRecordFixedBytes, "nine unassigned bytes end the fixed part");
inline constexpr char kRecordMarker = 'r';

// The low `count` bytes (2 or 4) of `value` in reverse order; stored
// little-endian, the result is the big-endian image of the value. Inline, as
// every record entry takes it.
constexpr std::uint32_t ReverseBytes(std::uint32_t value, int count) {
  std::uint32_t result = value & 0xFF;
  for (int i = 1; i < count; ++i) {
    result <<= 8;
    value >>= 8;
    result |= value & 0xFF;
  }
  return result;
}

// Stores the low `count` bytes of `value` at `image`, least significant first.
constexpr void StoreLittleEndian(char* image, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) image[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string_view TypeCodeOf(DataKind kind);

// True when `bytes` begin with a header of a database of ours, birthdays or
// anniversaries: such a file given as a source list is almost surely a database.
bool BeginsAsDatabase(std::string_view bytes);

// The longest start of `text` that is whole Shift-JIS characters within
// `limit` bytes: a lead byte is never parted from its trail byte.
std::string WholeCharactersWithin(std::string_view text, std::size_t limit);

// Cuts a name to what fits in the 31 bytes of the name field, in whole characters.
std::string ShortenDbName(std::string_view name);

// The 78-byte header. `dbName` must already fit the field (see ShortenDbName).
void WriteDbHeader(ByteSink& out, std::uint16_t recordCount, std::string_view dbName, DataKind kind);

constexpr std::uint32_t RecordBytes(std::size_t textBytes) {
  return kRecordFixedBytes + static_cast<std::uint32_t>(textBytes) + 1;
}

// A sink that lends room to write in place (GatheredWrites): a record then
// costs one check of room, not one for each of its parts.
template <class Sink>
concept LendsRoom = requires(Sink& out, std::size_t bytes) {
  { out.Room(bytes) } -> std::same_as<char*>;
  out.Took(bytes);
  { Sink::kMaxRoom } -> std::convertible_to<std::size_t>;
};

// An entry of the record list: the record's offset, big-endian, then four
// zero bytes. `Sink` is a ByteSink or GatheredWrites.
template <class Sink>
[[gnu::always_inline]] inline void WriteRecordEntry(Sink& out, std::uint32_t recordOffset) {
  char entry[kRecordEntryBytes] = {};
  StoreLittleEndian(entry, ReverseBytes(recordOffset, 4), 4);
  if constexpr (LendsRoom<Sink>) {
    std::memcpy(out.Room(sizeof entry), entry, sizeof entry);
    out.Took(sizeof entry);
  } else {
    out.Write(std::string_view(entry, sizeof entry));
  }
}

// A record's first sixteen bytes: month, day, the year's four bytes, "r",
// nine zero bytes.
inline void PutRecordFixedPart(char* fixed, const Record& record) {
  std::memset(fixed, 0, kRecordFixedBytes);
  fixed[kMonthOffset] = static_cast<char>(record.month);
  fixed[kDayOffset] = static_cast<char>(record.day);
  std::memcpy(fixed + kYearOffset, record.year.data(), record.year.size());
  fixed[kMarkerOffset] = kRecordMarker;
}

// A record: its fixed part, then the text and its zero byte; RecordBytes() long.
template <class Sink>
[[gnu::always_inline]] inline void WriteRecord(Sink& out, const Record& record) {
  const std::uint32_t bytes = RecordBytes(record.text.size());
  if constexpr (LendsRoom<Sink>) {
    if (bytes <= Sink::kMaxRoom) {
      char* const at = out.Room(bytes);
      PutRecordFixedPart(at, record);
      CopyBytes(at + kRecordFixedBytes, record.text.data(), record.text.size());
      at[bytes - 1] = '\0';
      out.Took(bytes);
      return;
    }
  }
  char fixed[kRecordFixedBytes];
  PutRecordFixedPart(fixed, record);
  out.Write(std::string_view(fixed, sizeof fixed));
  out.Write(record.text);
  constexpr char kTextEnd = '\0';
  out.Write(std::string_view(&kTextEnd, 1));
}

}  // namespace korvel
