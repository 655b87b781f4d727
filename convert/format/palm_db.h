#pragma once

#include <cstdint>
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

// Where the writer and the reader find the fields they share.
inline constexpr std::size_t kNameFieldBytes = 32;
inline constexpr std::size_t kTypeOffset = 60;
inline constexpr std::size_t kCreatorOffset = 64;
inline constexpr std::size_t kRecordCountOffset = 76;
inline constexpr std::size_t kMarkerOffset = 6;  // in a record
inline constexpr char kRecordMarker = 'r';

// The low `count` bytes (2 or 4) of `value` in reverse order; stored
// little-endian, the result is the big-endian image of the value.
std::uint32_t ReverseBytes(std::uint32_t value, int count);

std::string_view TypeCodeOf(DataKind kind);

// Cuts a name to the longest run of whole Shift-JIS characters that fits in the
// 31 bytes of the name field; a lead byte is never parted from its trail byte.
std::string ShortenDbName(std::string_view name);

// The 78-byte header. `dbName` must already fit the field (see ShortenDbName).
void WriteDbHeader(ByteSink& out, std::uint16_t recordCount, std::string_view dbName, DataKind kind);

void WriteRecordEntry(ByteSink& out, std::uint32_t recordOffset);

// A record: month, day, the year's four bytes, "r", nine zero bytes, then the
// text and its zero byte; RecordBytes() long.
void WriteRecord(ByteSink& out, const Record& record);

constexpr std::uint32_t RecordBytes(std::size_t textBytes) {
  return kRecordFixedBytes + static_cast<std::uint32_t>(textBytes) + 1;
}

}  // namespace korvel
