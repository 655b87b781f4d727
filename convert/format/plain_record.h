#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/format/palm_db.h"
#include "convert/format/pdb_reader.h"
#include "convert/format/source_list.h"

namespace korvel {

// The smallest record: its fixed fields and a text's ending zero byte.
inline constexpr std::uint32_t kSmallestRecordBytes = kRecordFixedBytes + 1;

// Whether a line carries a valid record's fields as they stand
// (PdbRecord::plain): the year starts a record line and holds no line feed
// after its first byte, the text is at most kMostPlainTextBytes and every
// byte of it lies above the stops (`textAboveStops`).
constexpr bool PlainFields(std::string_view year, std::size_t textBytes, bool textAboveStops) {
  return textAboveStops && textBytes <= kMostPlainTextBytes && StartsRecordLine(year[0]) &&
         year.find('\n', 1) == std::string_view::npos;
}

// A stored record's text, between its fixed fields and its last byte; for a
// record of at least kSmallestRecordBytes.
constexpr std::string_view StoredTextOf(std::string_view record) {
  return {record.data() + kRecordFixedBytes, record.size() - kRecordFixedBytes - 1};
}

// The rules a byte at a time, which the block checks of plain_record_fast.h
// must agree with.
namespace plain_record_rules {

inline bool TextHoldsLowByte(std::string_view record) {
  const std::string_view text = StoredTextOf(record);
  return std::any_of(text.begin(), text.end(),
                     [](char byte) { return static_cast<unsigned char>(byte) < line_rules::kStopBound; });
}

// Whether `record`, as a database stores it, is valid with its unassigned
// bytes zero, and plain.
inline bool IsPlainAsWritten(std::string_view record) {
  if (record.size() < kSmallestRecordBytes || record[kMarkerOffset] != kRecordMarker || record.back() != '\0') {
    return false;
  }
  const std::string_view unassigned = record.substr(kUnassignedOffset, kRecordFixedBytes - kUnassignedOffset);
  if (unassigned.find_first_not_of('\0') != std::string_view::npos) return false;
  // A text above the stops holds no zero byte, so the record's one zero ends it.
  return PlainFields(record.substr(kYearOffset, 4), StoredTextOf(record).size(), !TextHoldsLowByte(record));
}

}  // namespace plain_record_rules
}  // namespace korvel
