#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "convert/cp932_vector.h"

// The x86-64 baseline has SSE2 but neither SSSE3's byte shuffle nor a count
// of bits, so this path is compiled for both and chosen only when the CPU has them.
namespace korvel::cp932 {
namespace {

// Five characters of three bytes fill the first fifteen bytes of a block.
constexpr std::size_t kPerBlock = 5;
// A block, and the bytes after it that say whether a sound mark follows its
// last character (read as four).
constexpr std::size_t kBlockReach = 19;
constexpr int kLeads = 0x1249;  // bits 0, 3, 6, 9 and 12

#define KORVEL_VECTOR __attribute__((target("ssse3,popcnt")))

// A bit for each of the first fifteen bytes of `bytes` that stands where
// five characters of three bytes would: a lead E1 to EF (E0 leads overlong
// forms too), or a continuation.
KORVEL_VECTOR int WellFormedBytes(__m128i bytes) {
  const __m128i leadOrContinuation =
      _mm_setr_epi8(-16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, 0);
  const __m128i expected =
      _mm_setr_epi8(-32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128, -128, 0);
  const __m128i overlong = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xE0)));
  return _mm_movemask_epi8(
             _mm_andnot_si128(overlong, _mm_cmpeq_epi8(_mm_and_si128(bytes, leadOrContinuation), expected))) &
         0x7FFF;
}

// E3 82 98 to E3 82 9B in the bytes after a block, read as four: the two
// combining sound marks and, judged by the scalar loop as well, their neighbours.
bool SoundMarkAfter(std::uint32_t after) { return (after & 0xFCFFFF) == 0x9882E3; }

// How many of the five characters at the front of `bytes` the vector path
// takes, up to one that is not a plain kana or kanji or that a sound mark follows.
KORVEL_VECTOR int PlainCharacters(__m128i bytes, std::uint32_t after) {
  const __m128i markBits = _mm_setr_epi8(-1, -1, -4, -1, -1, -4, -1, -1, -4, -1, -1, -4, -1, -1, -4, 0);
  const __m128i mark =
      _mm_setr_epi8(-29, -126, -104, -29, -126, -104, -29, -126, -104, -29, -126, -104, -29, -126, -104, 1);
  const int wellFormed = WellFormedBytes(bytes);
  const int marks = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, markBits), mark));
  const int markFollows = ((marks & (marks >> 1) & (marks >> 2)) >> 3) | (SoundMarkAfter(after) ? 1 << 12 : 0);
  const int plain = wellFormed & (wellFormed >> 1) & (wellFormed >> 2) & ~markFollows & kLeads;
  return __builtin_ctz(static_cast<unsigned>(~plain & kLeads) | 1U << 15) / 3;
}

// The code points of the five characters of three bytes at the front of `bytes`.
KORVEL_VECTOR __m128i CodePoints(__m128i bytes) {
  // The low twelve bits from the last two bytes of each character, six bits
  // each, and the top four from its lead, shifted out of the lane's high byte.
  const __m128i lastTwo =
      _mm_shuffle_epi8(bytes, _mm_setr_epi8(2, 1, 5, 4, 8, 7, 11, 10, 14, 13, -1, -1, -1, -1, -1, -1));
  const __m128i low = _mm_maddubs_epi16(_mm_and_si128(lastTwo, _mm_set1_epi8(0x3F)), _mm_set1_epi16(0x4001));
  const __m128i lead =
      _mm_shuffle_epi8(bytes, _mm_setr_epi8(-1, 0, -1, 3, -1, 6, -1, 9, -1, 12, -1, -1, -1, -1, -1, -1));
  return _mm_or_si128(low, _mm_slli_epi16(lead, 4));
}

// Writes five whole characters of three bytes, whose code points are
// `codePoints`, when the table holds each of them as two bytes.
KORVEL_VECTOR bool WroteFive(__m128i codePoints, const std::uint16_t* table, char* out) {
  __m128i encoded = _mm_cvtsi32_si128(table[_mm_extract_epi16(codePoints, 0)]);
  encoded = _mm_insert_epi16(encoded, table[_mm_extract_epi16(codePoints, 1)], 1);
  encoded = _mm_insert_epi16(encoded, table[_mm_extract_epi16(codePoints, 2)], 2);
  encoded = _mm_insert_epi16(encoded, table[_mm_extract_epi16(codePoints, 3)], 3);
  encoded = _mm_insert_epi16(encoded, table[_mm_extract_epi16(codePoints, 4)], 4);
  // Every lead byte of a pair is 0x81 or above; a single byte or nothing is below 0x100.
  if ((_mm_movemask_epi8(encoded) & 0x2AA) != 0x2AA) return false;
  // High byte first.
  encoded = _mm_shuffle_epi8(encoded, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), encoded);
  const auto last = static_cast<std::uint16_t>(_mm_extract_epi16(encoded, 4));
  std::memcpy(out + 8, &last, 2);
  return true;
}

// Five whole kana or kanji at the front of `bytes`, and no sound mark after
// the fifth. A mark after any of the others has no two bytes in the table,
// so WroteFive refuses that block.
KORVEL_VECTOR bool FivePlain(__m128i bytes, std::uint32_t after) {
  return WellFormedBytes(bytes) == 0x7FFF && !SoundMarkAfter(after);
}

// Writes the first `count` characters whose code points are `codePoints`, up
// to one that the table does not hold as two bytes; returns how many it wrote.
KORVEL_VECTOR std::size_t WriteCharacters(__m128i codePoints, std::size_t count, const std::uint16_t* table,
                                          char* out) {
  alignas(16) std::uint16_t decoded[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(decoded), codePoints);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t encoded = table[decoded[i]];
    if (encoded <= 0xFF) return i;
    out[i * 2] = static_cast<char>(encoded >> 8);
    out[i * 2 + 1] = static_cast<char>(encoded & 0xFF);
  }
  return count;
}

// Sixteen bytes may be written at `at`, in the text's own buffer, where they
// overwrite no text still to be read, nor the few bytes before it that a
// refusal may show.
bool WritesBehind(const char* at, const unsigned char* block) {
  return reinterpret_cast<std::uintptr_t>(at) + 16 + 3 <= reinterpret_cast<std::uintptr_t>(block);
}

// Writes the ASCII that `bytes` begins with (and whatever follows it, to be
// written over); returns its length, and counts its line feeds.
KORVEL_VECTOR std::size_t CopyAscii(__m128i bytes, char* at, std::size_t& lineFeeds) {
  const auto length = static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(bytes)) | 1U << 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
  const unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
  lineFeeds += static_cast<std::size_t>(__builtin_popcount(feeds & ((1U << length) - 1)));
  return length;
}

KORVEL_VECTOR RunTaken EncodeRun(const unsigned char* text, std::size_t size, const std::uint16_t* table, char* out) {
  const unsigned char* const end = text + size;
  // Where the output lies apart from the text, as when a list is read, ASCII
  // may always be written sixteen bytes at a time.
  const bool apart = reinterpret_cast<std::uintptr_t>(out) >= reinterpret_cast<std::uintptr_t>(end) ||
                     reinterpret_cast<std::uintptr_t>(out + size) <= reinterpret_cast<std::uintptr_t>(text);
  const unsigned char* block = text;
  char* at = out;
  std::size_t lineFeeds = 0;
  while (static_cast<std::size_t>(end - block) >= kBlockReach) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    if ((_mm_movemask_epi8(bytes) & 1) == 0) {
      if (!apart && !WritesBehind(at, block)) break;
      const std::size_t length = CopyAscii(bytes, at, lineFeeds);
      block += length;
      at += length;
      continue;
    }
    std::uint32_t after = 0;
    std::memcpy(&after, block + 15, 4);
    const __m128i codePoints = CodePoints(bytes);
    // A whole block, the common case, moves on by a constant, so that the
    // next load waits for no result of this one.
    if (FivePlain(bytes, after) && WroteFive(codePoints, table, at)) {
      block += kPerBlock * 3;
      at += kPerBlock * 2;
      continue;
    }
    const std::size_t written =
        WriteCharacters(codePoints, static_cast<std::size_t>(PlainCharacters(bytes, after)), table, at);
    block += written * 3;
    at += written * 2;
    if (written == 0) break;
  }
  return {static_cast<std::size_t>(block - text), static_cast<std::size_t>(at - out), lineFeeds};
}

}  // namespace

RunEncoder VectorRunEncoder() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt") ? EncodeRun : nullptr;
}

}  // namespace korvel::cp932
