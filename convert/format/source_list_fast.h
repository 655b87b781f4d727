#pragma once

// Block scans of a source list's lines, for the loops that every line of
// every pass takes. Each gives what its rule gives a byte at a time
// (text_stops.h; rfind for a line feed), and in builds with assertions
// checks that it does.
//
// Entry:
//   - TextLength(rest) reads `rest` alone, in blocks of 16 bytes that lie
//     within it; its last block ends with `rest` and may overlap the one
//     before it.
//   - ShortTextLength(end, size), for a text of fewer than 16 bytes that ends
//     at `end`: reads the 16 bytes that end at `end`, 16 - size of them
//     before the text. The caller promises that they are readable (the
//     line's own bytes before the text, or the record's fixed fields) and
//     they are masked out, so their values do not matter.
//   - LastLineFeed(bytes) reads `bytes` alone, a block at a time from its end.
// Assumes: a little-endian machine (the first byte of a block is its lowest
// lane), and every stop byte below kStopBound, so a block with no byte below
// it holds no stop.
// Exit: the same length or place as the rule's loop; nothing is written.

#include <cassert>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "convert/format/blocks.h"
#include "convert/format/text_stops.h"

namespace korvel {
namespace line_rules {

inline bool MayHoldStop(blocks::Block block) { return blocks::AnyByteSet(block < kStopBound); }
inline std::size_t FirstMayBeStop(blocks::Block block) { return blocks::FirstByteSet(block < kStopBound); }

// The scans themselves; the functions below hold them to their rules.
namespace scans {

inline std::size_t ShortTextLength(const char* end, std::size_t size) {
  using blocks::kBlock;
  const std::size_t first = kBlock - size;
  blocks::Block block;
  std::memcpy(&block, end - kBlock, kBlock);
  const auto candidates = (block < kStopBound) & blocks::LanesFrom(first);
  for (std::size_t lane = blocks::FirstByteSet(candidates); lane != kBlock;
       lane = blocks::FirstByteSet(candidates & blocks::LanesFrom(lane + 1))) {
    if (kTextStops[block[lane]]) return lane - first;
  }
  return size;
}

inline std::size_t TextLength(std::string_view rest) {
  using blocks::kBlock;
  const std::size_t size = rest.size();
  std::size_t length = 0;
  while (size - length >= 4 * kBlock && !MayHoldStop(blocks::LeastOfFour(rest, length))) {
    length += 4 * kBlock;
  }
  while (size - length >= kBlock) {
    const std::size_t candidate = FirstMayBeStop(blocks::BlockAt(rest, length));
    length += candidate;
    if (candidate == kBlock) continue;
    if (IsTextStop(rest[length])) return length;
    ++length;
  }
  // The last few bytes in the block that ends `rest`, where it has one.
  if (size >= kBlock && length < size) return length + ShortTextLength(rest.data() + size, size - length);
  while (length < size && !IsTextStop(rest[length])) ++length;
  return length;
}

inline std::size_t LastLineFeed(std::string_view bytes) {
  using blocks::kBlock;
  std::size_t end = bytes.size();
  for (; end >= kBlock; end -= kBlock) {
    const std::size_t last = blocks::LastByteSet(blocks::BlockAt(bytes, end - kBlock) == '\n');
    if (last != kBlock) return end - kBlock + last;
  }
  return bytes.substr(0, end).rfind('\n');
}

}  // namespace scans

// The length of a text shorter than a block that the line's bytes before it
// make up to one: the block that ends with the text, read from `end`, looked
// at from the text's first lane on.
inline std::size_t ShortTextLength(const char* end, std::size_t size) {
  const std::size_t length = scans::ShortTextLength(end, size);
  assert(length == TextLengthByTheRules(std::string_view(end - size, size)));
  return length;
}

}  // namespace line_rules

// The length of the text at the start of `rest`: up to its first space, tab,
// CR, LF, "#" or zero byte. Sixty-four bytes at a time while none lies below
// kStopBound, then sixteen, going to each such byte to see whether it stops the
// text (a control or "!" does not); the last few bytes in the block that ends
// `rest` where it has one, else one by one.
inline std::size_t TextLength(std::string_view rest) {
  const std::size_t length = line_rules::scans::TextLength(rest);
  assert(length == line_rules::TextLengthByTheRules(rest));
  return length;
}

// Where the last line feed of `bytes` lies, or npos: a block at a time from
// its end, as a read of a list mostly ends inside a line.
inline std::size_t LastLineFeed(std::string_view bytes) {
  const std::size_t found = line_rules::scans::LastLineFeed(bytes);
  assert(found == bytes.rfind('\n'));
  return found;
}

}  // namespace korvel
