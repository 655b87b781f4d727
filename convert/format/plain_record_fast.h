#pragma once

// Judging a stored record in a few comparisons of whole blocks, for the
// reading's loop over every record.
//
// Entry: `record` is one record's bytes as the database stores them, from its
// fixed fields to its last byte, at least one byte long (the record list's
// offsets ascend strictly). The checks read within `record` alone: its fixed
// fields as one block, and the text in blocks of 16 bytes, the last of them
// ending with the text's last byte. For a text shorter than a block, that
// block reaches back into the fixed fields, whose lanes are masked out.
// Assumes: kRecordFixedBytes is one block (static_assert), a little-endian
// machine, and every stop byte below kStopBound.
// Exit: the same answers as the byte-at-a-time rules of plain_record.h;
// nothing is written. Builds with assertions check each call against them.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "convert/format/blocks.h"
#include "convert/format/palm_db.h"
#include "convert/format/plain_record.h"
#include "convert/format/source_list.h"

namespace korvel {
namespace plain_record_scans {

using blocks::Block;
using blocks::kBlock;
static_assert(kRecordFixedBytes == kBlock, "a record's fixed fields are one block, before its text");

// Whether `text`, a block or longer, holds a byte up to "#": sixty-four bytes
// at a time, then the last few blocks as one, the least of each byte place,
// the last block ending with the text and overlapping the one before.
inline bool LongTextHoldsLowByte(std::string_view text) {
  std::size_t at = 0;
  for (; text.size() - at > 4 * kBlock; at += 4 * kBlock) {
    if (line_rules::MayHoldStop(blocks::LeastOfFour(text, at))) return true;
  }
  Block least = blocks::BlockAt(text, text.size() - kBlock);
  for (; text.size() - at > kBlock; at += kBlock) {
    const Block block = blocks::BlockAt(text, at);
    least = block < least ? block : least;
  }
  return line_rules::MayHoldStop(least);
}

// Whether the text of `record`, from its fixed fields to its last byte, holds
// a byte up to "#": a zero byte, or one that may end a text in a line. A text
// shorter than a block is seen in the block that ends with it, where the
// record's fixed fields before it are made 0xFF.
inline bool TextHoldsLowByte(std::string_view record) {
  const std::size_t textBytes = record.size() - kRecordFixedBytes - 1;
  if (textBytes >= kBlock) return LongTextHoldsLowByte(record.substr(kRecordFixedBytes, textBytes));
  const Block endingWithText = blocks::BlockAt(record, record.size() - 1 - kBlock);
  return line_rules::MayHoldStop(endingWithText | blocks::LanesBefore(kBlock - textBytes));
}

// The fixed fields of a plain record, lane by lane, from the offsets table:
// the lanes that are not compared (month, day, the year's first byte), what
// the others are compared with, and where a plain record's fixed fields equal
// it (the marker, the unassigned bytes) or differ (the year's other bytes,
// from a line feed).
struct FixedFieldsPattern {
  std::array<unsigned char, kBlock> uncompared{};
  std::array<unsigned char, kBlock> compared{};
  std::array<unsigned char, kBlock> equalWherePlain{};
  std::uint32_t lanesGiven = 0;  // a bit a lane
};
constexpr void GiveLane(FixedFieldsPattern& pattern, std::size_t lane, bool compare, unsigned char with, bool equal) {
  pattern.uncompared[lane] = compare ? 0 : 0xFF;
  pattern.compared[lane] = compare ? with : 0xFF;
  pattern.equalWherePlain[lane] = equal ? 0xFF : 0;
  pattern.lanesGiven |= std::uint32_t{1} << lane;
}
constexpr FixedFieldsPattern PlainFixedFieldsPattern() {
  FixedFieldsPattern pattern;
  for (const std::size_t lane : {kMonthOffset, kDayOffset, kYearOffset}) GiveLane(pattern, lane, false, 0, true);
  for (std::size_t lane = kYearOffset + 1; lane < kYearOffset + 4; ++lane) GiveLane(pattern, lane, true, '\n', false);
  GiveLane(pattern, kMarkerOffset, true, static_cast<unsigned char>(kRecordMarker), true);
  for (std::size_t lane = kUnassignedOffset; lane < kRecordFixedBytes; ++lane) GiveLane(pattern, lane, true, 0, true);
  return pattern;
}
inline constexpr FixedFieldsPattern kPlainFixedFields = PlainFixedFieldsPattern();
static_assert(kPlainFixedFields.lanesGiven == 0xFFFF, "the pattern gives every lane of the fixed fields");

inline Block BlockOf(const std::array<unsigned char, kBlock>& lanes) {
  Block block;
  std::memcpy(&block, lanes.data(), kBlock);
  return block;
}

// The lanes of a record's fixed fields that are not as a plain record holds
// them: a line feed in the year after its first byte, another marker, an
// unassigned byte set.
inline Block FixedFieldsNotPlain(std::string_view record) {
  const Block fixed = blocks::BlockAt(record, 0) | BlockOf(kPlainFixedFields.uncompared);
  return reinterpret_cast<Block>(fixed == BlockOf(kPlainFixedFields.compared)) ^
         BlockOf(kPlainFixedFields.equalWherePlain);
}

// Whether `record` is valid with its unassigned bytes zero and is carried
// by a line as it stands (PdbRecord::plain): its fixed fields are compared
// as one block, and a text of up to two blocks is seen in the blocks that
// start and end it.
inline bool IsPlainAsWritten(std::string_view record) {
  // Past kMostPlainTextBytes too for a record shorter than the smallest.
  const std::size_t textBytes = record.size() - kSmallestRecordBytes;
  if (textBytes > kMostPlainTextBytes) return false;
  if (record.back() != '\0' || !StartsRecordLine(record[kYearOffset])) return false;
  if (textBytes > 2 * kBlock) {
    return !blocks::AnyByteSet(FixedFieldsNotPlain(record)) &&
           !LongTextHoldsLowByte(record.substr(kRecordFixedBytes, textBytes));
  }
  // Up to two blocks: the one that ends with the text, and the text's first
  // block where it has two, or else the fixed fields before it made 0xFF.
  Block text = blocks::BlockAt(record, record.size() - 1 - kBlock);
  if (textBytes < kBlock) {
    text |= blocks::LanesBefore(kBlock - textBytes);
  } else {
    const Block first = blocks::BlockAt(record, kRecordFixedBytes);
    text = first < text ? first : text;
  }
  const auto textBelowStops = text < line_rules::kStopBound;
  return !blocks::AnyByteSet(FixedFieldsNotPlain(record) | reinterpret_cast<Block>(textBelowStops));
}

}  // namespace plain_record_scans

// The checks that the reading takes, held to their rules.
inline bool TextHoldsLowByte(std::string_view record) {
  const bool holds = plain_record_scans::TextHoldsLowByte(record);
  assert(holds == plain_record_rules::TextHoldsLowByte(record));
  return holds;
}
inline bool IsPlainAsWritten(std::string_view record) {
  const bool plain = plain_record_scans::IsPlainAsWritten(record);
  assert(plain == plain_record_rules::IsPlainAsWritten(record));
  return plain;
}

}  // namespace korvel
