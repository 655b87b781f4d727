#pragma once

// Putting a record's line in place in a few stores of whole words and blocks,
// for the writer's loop over every record that a reading found plain.
//
// PutPlainLine(line, record, layout)
// Entry: record.plain, so its fixed fields lie just before its text
// (FixedFieldsOf); its text is at least 16 - layout.textColumn bytes and at
// most kMostPlainTextBytes; `line` has room for kMaxSourceLineBytes.
// Reads: the record's fixed fields and text as one stretch of bytes, from
// FixedFieldsOf(record) to the text's end. A text of up to 16 bytes is taken
// as the 16 bytes that end with it, reaching back into the fixed fields; one
// of up to 32 as its first 16 and the 16 that end it; a longer one as it is.
// The text's first 16 - textColumn bytes come again in the eight bytes that
// end with them, the fixed fields' last bytes before them.
// Writes: the line's bytes from `line` up to its line feed, and none past it.
// A short text's block lands at or after `line`, and what it puts before the
// text's column the line's first 16 bytes overwrite.
// Exit: the bytes PutSourceLine puts, and the line's end. Builds with
// assertions check each line against it.
//
// PutLinesOf(records, takes)
// Assumes: a line of any record takes at most kMaxSourceLineBytes, so a run
// of lines goes into room taken once for all of them, with no check of the
// room for each; what is left over is given back (Took).

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "convert/format/blocks.h"
#include "convert/format/list_writer.h"
#include "convert/format/palm_db.h"
#include "convert/format/pdb_reader.h"

namespace korvel {

constexpr SourceLineWriter::PlainLayout SourceLineWriter::PlainLayoutOf(DataKind kind) {
  if (kind == DataKind::Anniversary) {
    return {kind, kAnniversaryTextColumn, &list_rules::kAnniversaryDayAndMark, ~std::uint64_t{0} << 40};
  }
  return {kind, kBirthdayTextColumn, &list_rules::kBirthdayDayAndMark, ~std::uint64_t{0} << 48};
}

inline bool SourceLineWriter::IsSourceLine(const char* line, const char* end, const Record& record, DataKind kind) {
  char byTheRule[kMaxSourceLineBytes];
  const std::size_t length = PutSourceLine(byTheRule, record, kind);
  return static_cast<std::size_t>(end - line) == length && std::memcmp(line, byTheRule, length) == 0;
}

// The text goes first, in blocks of 16 bytes where it is short enough: the
// last block ends with the text, and for a text shorter than a block reaches
// back into its record's fixed fields, which lands before the text's column.
// The line's first 16 bytes then overwrite that, the text's first bytes
// among them, taken from the eight bytes of the record that end with them.
inline char* SourceLineWriter::PutPlainLine(char* const line, const PdbRecord& record, const PlainLayout& layout) {
  using blocks::kBlock;
  constexpr std::size_t kHead = 16;  // the two words of the date and the mark
  const std::size_t count = record.text.size();
  assert(count >= kHead - layout.textColumn && count <= kMostPlainTextBytes);
  const char* const text = FixedFieldsOf(record).data() + kRecordFixedBytes;
  char* const textAt = line + layout.textColumn;
  if (count <= kBlock) {
    std::memcpy(textAt + count - kBlock, text + count - kBlock, kBlock);
  } else if (count <= 2 * kBlock) {
    std::memcpy(textAt, text, kBlock);
    std::memcpy(textAt + count - kBlock, text + count - kBlock, kBlock);
  } else {
    std::memcpy(textAt, text, count);
  }
  std::uint64_t head;
  std::memcpy(&head, text + (kHead - layout.textColumn) - sizeof head, sizeof head);
  list_rules::PutWord(line, list_rules::DateWord(record));
  list_rules::PutWord(line + 8, (*layout.dayAndMark)[record.day] | (head & layout.textLanes));
  textAt[count] = '\n';
  char* const end = textAt + count + 1;
  assert(IsSourceLine(line, end, record, layout.kind));
  return end;
}

template <typename Takes>
std::size_t SourceLineWriter::PutLines(std::span<const PdbRecord> records, Takes takes) {
  if (kind_ == DataKind::Anniversary) return PutLinesOf<DataKind::Anniversary>(records, takes);
  return PutLinesOf<DataKind::Birthday>(records, takes);
}

template <DataKind Kind, typename Takes>
std::size_t SourceLineWriter::PutLinesOf(std::span<const PdbRecord> records, Takes takes) {
  constexpr DataKind kind = Kind;
  constexpr PlainLayout layout = PlainLayoutOf(kind);
  // A plain text at least this long fills the line's first 16 bytes.
  constexpr std::size_t plainFrom = 16 - layout.textColumn;
  static_assert(layout.textColumn + kMostPlainTextBytes + 1 <= kMaxSourceLineBytes, "a plain line fits its room");
  static_assert(
      blocks::kBlock - plainFrom <= kRecordFixedBytes && sizeof(std::uint64_t) - plainFrom <= kRecordFixedBytes,
      "a plain line's reads reach back no further than the record's fixed fields");
  std::size_t done = 0;
  while (done < records.size()) {
    // As many lines as the room left surely holds.
    const std::size_t fit = lines_.RoomLeft() / kMaxSourceLineBytes;
    if (fit == 0) {
      lines_.Flush();
      continue;
    }
    const std::size_t end = std::min(records.size(), done + fit);
    char* const start = lines_.Room((end - done) * kMaxSourceLineBytes);
    char* at = start;
    for (; done < end; ++done) {
      const PdbRecord& record = records[done];
      if (record.plain && record.text.size() >= plainFrom) {
        at = PutPlainLine(at, record, layout);
      } else if (takes(record)) {
        at += PutSourceLine(at, record, kind);
      } else {
        break;
      }
    }
    lines_.Took(static_cast<std::size_t>(at - start));
    if (done < end) break;
  }
  return done;
}

}  // namespace korvel
