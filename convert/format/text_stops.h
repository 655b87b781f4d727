#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace korvel::line_rules {

// The bytes that end a text; the text is copied up to a zero byte, so that ends it too.
inline constexpr std::array<bool, 256> kTextStops = [] {
  std::array<bool, 256> stops{};
  for (const unsigned char stop : {' ', '\n', '\r', '\t', '#', '\0'}) stops[stop] = true;
  return stops;
}();

inline bool IsTextStop(char byte) { return kTextStops[static_cast<unsigned char>(byte)]; }

// Bytes below kStopBound, just past the highest stop byte ("#"), may stop a
// text; letters and Shift-JIS bytes all lie above it.
constexpr unsigned char StopBoundOf(const std::array<bool, 256>& stops) {
  std::size_t bound = 0;
  for (std::size_t byte = 0; byte != stops.size(); ++byte) {
    if (stops[byte]) bound = byte + 1;
  }
  return static_cast<unsigned char>(bound);
}
inline constexpr unsigned char kStopBound = StopBoundOf(kTextStops);
static_assert(kStopBound == '#' + 1 && kStopBound < 0x40, "no stop byte can be a Shift-JIS trail byte");

// The rule itself, a byte at a time: the length of the text at the start of
// `rest`, up to its first stop byte. The block scans (TextLength and
// ShortTextLength in source_list_fast.h) must give the same.
inline std::size_t TextLengthByTheRules(std::string_view rest) {
  std::size_t length = 0;
  while (length < rest.size() && !IsTextStop(rest[length])) ++length;
  return length;
}

}  // namespace korvel::line_rules
