#include "convert/cp932.h"

#include "convert/cp932_decode.h"
#include "convert/cp932_vector.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace korvel::cp932 {
namespace {

struct EncodeEntry {
  std::uint16_t codePoint;
  std::uint16_t bytes;  // one byte when below 0x100
};

struct DecodeEntry {
  std::uint16_t bytes;
  std::uint16_t codePoint;
};

// Only compositions whose result code page 932 holds are listed: any other
// would be refused after composing just as before, so full NFC is not needed.
struct Composition {
  std::uint16_t base;
  std::uint16_t mark;
  std::uint16_t composed;
};

#include "convert/cp932_table.inc"

char32_t Composed(char32_t base, char32_t mark) {
  const auto* end = std::end(kCompositionTable);
  const auto* found = std::find_if(std::begin(kCompositionTable), end,
                                   [&](const Composition& entry) { return entry.base == base && entry.mark == mark; });
  return found == end ? kNoCharacter : found->composed;
}

std::uint16_t BytesOfSlot(std::uint16_t slot) {
  return static_cast<std::uint16_t>((kDoubleLeads[slot / kTrailCount] << 8) | (kTrailFirst + slot % kTrailCount));
}

char32_t DecodeSingle(unsigned char byte) {
  const auto* found = std::lower_bound(std::begin(kDecodeSingleTable), std::end(kDecodeSingleTable), byte,
                                       [](const DecodeEntry& entry, unsigned char key) { return entry.bytes < key; });
  return found == std::end(kDecodeSingleTable) || found->bytes != byte ? kNoCharacter : found->codePoint;
}

char32_t DecodeDouble(unsigned char lead, unsigned char trail) {
  const unsigned row = kRowOfLead[lead];
  if (row == 0xFF || trail < kTrailFirst || trail >= kTrailFirst + kTrailCount) return kNoCharacter;
  const std::uint16_t codePoint = kDoubleRows[row * kTrailCount + (trail - kTrailFirst)];
  return codePoint == 0 ? kNoCharacter : codePoint;
}

// Each byte read alone: its character, ASCII as itself, kNoCharacter for a
// lead byte and for a byte that begins nothing.
const char32_t* SingleByteTable() {
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> byByte{};
    for (unsigned byte = 0; byte < 256; ++byte)
      byByte[byte] = byte < 0x80 ? byte : DecodeSingle(static_cast<unsigned char>(byte));
    return byByte;
  }();
  return table.data();
}

std::pair<char32_t, std::size_t> DecodeWith(const char32_t* singles, const unsigned char* bytes, std::size_t size) {
  if (const char32_t single = singles[bytes[0]]; single != kNoCharacter) return {single, 1};
  if (size < 2) return {kNoCharacter, 1};
  const char32_t double_ = DecodeDouble(bytes[0], bytes[1]);
  return {double_, double_ == kNoCharacter ? 1 : 2};
}

const unsigned char* BytesAt(std::string_view bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

// UTF-8 of `codePoint` at `out`; returns the end.
char* PutUtf8(char32_t codePoint, char* out) {
  if (codePoint < 0x80) {
    *out++ = static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
    *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
    *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
    *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

}  // namespace

std::pair<char32_t, std::size_t> DecodeCp932Searched(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {lead, 1};
  if (const char32_t single = DecodeSingle(lead); single != kNoCharacter) return {single, 1};
  if (bytes.size() < 2) return {kNoCharacter, 1};
  const char32_t double_ = DecodeDouble(lead, static_cast<unsigned char>(bytes[1]));
  return {double_, double_ == kNoCharacter ? 1 : 2};
}

std::pair<char32_t, std::size_t> DecodeCp932(std::string_view bytes) {
  return DecodeWith(SingleByteTable(), BytesAt(bytes), bytes.size());
}

void AppendUtf8(char32_t codePoint, std::string& text) {
  char utf8[4];
  text.append(utf8, PutUtf8(codePoint, utf8));
}

std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    minimum = 0x10000;
  } else {
    return {kNoCharacter, 1};
  }
  if (text.size() < length) return {kNoCharacter, 1};
  char32_t codePoint = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {kNoCharacter, 1};
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint < 0xE000)) {
    return {kNoCharacter, 1};
  }
  return {codePoint, length};
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string utf16;
  utf16.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto [code, length] = DecodeUtf8(utf8);
    utf8.remove_prefix(length);
    if (code == kNoCharacter) {
      utf16 += static_cast<char16_t>(kReplacement);
    } else if (code < 0x10000) {
      utf16 += static_cast<char16_t>(code);
    } else {
      utf16 += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      utf16 += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return utf16;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string utf8;
  utf8.reserve(utf16.size());
  for (std::size_t at = 0; at < utf16.size(); ++at) {
    const char16_t unit = utf16[at];
    if (IsHighSurrogate(unit) && at + 1 < utf16.size() && IsLowSurrogate(utf16[at + 1])) {
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (utf16[++at] - 0xDC00), utf8);
    } else {
      AppendUtf8(IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacement : unit, utf8);
    }
  }
  return utf8;
}

namespace {

constexpr char16_t kRawByteUnits = 0xDC00;

bool IsRawByteUnit(char16_t unit) { return unit >= kRawByteUnits + 0x80 && unit <= kRawByteUnits + 0xFF; }

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const auto [code, length] = DecodeUtf8(text);
    if (code == kNoCharacter) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace

std::u16string Utf16FromFileName(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto [code, length] = DecodeUtf8(bytes);
    if (code == kNoCharacter) {
      text += static_cast<char16_t>(kRawByteUnits + static_cast<unsigned char>(bytes.front()));
    } else {
      text += Utf16FromUtf8(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  return text;
}

std::string FileNameFromUtf16(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  while (!text.empty()) {
    std::size_t run = 0;
    while (run < text.size() && !IsRawByteUnit(text[run])) ++run;
    bytes += Utf8FromUtf16(text.substr(0, run));
    text.remove_prefix(run);
    for (; !text.empty() && IsRawByteUnit(text.front()); text.remove_prefix(1)) {
      bytes += static_cast<char>(text.front() - kRawByteUnits);
    }
  }
  return bytes;
}

std::optional<std::string> Utf8GivingBack(std::string_view bytes) {
  std::string utf8 = ToUtf8(bytes);
  if (TryFromUtf8(utf8) != bytes) return std::nullopt;
  return utf8;
}

std::optional<std::string> Cp932NameAsUtf8(std::string_view bytes) {
  if (IsUtf8(bytes) || !IsCodePage932(bytes)) return std::nullopt;
  return Utf8GivingBack(bytes);
}

std::string ShownFileName(std::string_view bytes) {
  if (IsUtf8(bytes)) return std::string(bytes);
  if (IsCodePage932(bytes)) return ToUtf8(bytes);
  std::string shown;
  while (!bytes.empty()) {
    const auto [code, length] = DecodeUtf8(bytes);
    if (code == kNoCharacter) {
      shown += EscapedByte(static_cast<unsigned char>(bytes.front()));
    } else {
      shown += bytes.substr(0, length);
    }
    bytes.remove_prefix(length);
  }
  return shown;
}

bool IsCombiningSoundMark(char32_t codePoint) { return codePoint == 0x3099 || codePoint == 0x309A; }

namespace {

// The encode table by code point, for the bulk of a list: a lookup instead of
// a search for each character. Zero where the code page has nothing (no
// character beyond ASCII is the zero byte).
const std::uint16_t* EncodeTableByCodePoint() {
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> byCodePoint(0x10000, 0);
    // A character that stands twice in the rows takes its last slot, unless
    // kEncodeOthers says otherwise.
    for (std::size_t slot = 0; slot < std::size(kDoubleRows); ++slot) {
      if (kDoubleRows[slot] != 0) byCodePoint[kDoubleRows[slot]] = BytesOfSlot(static_cast<std::uint16_t>(slot));
    }
    for (const EncodeEntry& entry : kEncodeOthers) byCodePoint[entry.codePoint] = entry.bytes;
    return byCodePoint;
  }();
  return table.data();
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// How many of the eight bytes of `word` are line feeds, without a borrow from
// one byte reaching the next.
int LineFeedsIn(std::uint64_t word) {
  const std::uint64_t x = word ^ (kEveryByte * '\n');
  const std::uint64_t low = ~kHighBits;
  // The high bit of each line feed's byte, summed by one multiplication: the
  // baseline of x86-64 has no instruction that counts bits.
  const std::uint64_t found = ~(((x & low) + low) | x | low) >> 7;
  return static_cast<int>((found * kEveryByte) >> 56);
}

// The code point of the three-byte character (all of kana and kanji) that
// the eight bytes of `word`, in text order, begin with, when no combining
// sound mark follows it; else kNoCharacter, and the general path judges it.
char32_t PlainThreeByteCharacter(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  const auto lead = static_cast<unsigned char>(word);
  // E0 holds overlong forms; E1-EF take any pair of continuations, and ED
  // also the surrogates, for which the table holds nothing.
  if ((word & 0xC0C0F0) != 0x8080E0 || lead == 0xE0) return kNoCharacter;
  // E3 82 99 or E3 82 9A (and, to be judged by the general path, 98 and 9B).
  if (((word >> 24) & 0xFCFFFF) == 0x9882E3) return kNoCharacter;
  const auto bits = static_cast<char32_t>(word & 0x3F3F0F);
  return ((bits << 12) & 0xF000) | ((bits >> 2) & 0xFC0) | (bits >> 16);
}

// Where the character before `offset` begins (`offset` itself at the start).
std::size_t CharacterBefore(std::string_view utf8, std::size_t offset) {
  if (offset == 0) return 0;
  std::size_t start = offset - 1;
  while (start > 0 && offset - start < 4 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
  return start;
}

bool SoundMarkFollows(const unsigned char* text, std::size_t size) {
  return size >= 3 && text[0] == 0xE3 && text[1] == 0x82 && (text[2] == 0x99 || text[2] == 0x9A);
}

}  // namespace

Written EncodeTo(std::string_view utf8, char* out) {
  static const RunEncoder runs = VectorRunEncoder();
  return EncodeToWith(runs, utf8, out);
}

Written EncodeToWith(RunEncoder runs, std::string_view utf8, char* out) {
  // Built when a character beyond ASCII first needs it: a name is mostly ASCII.
  const std::uint16_t* table = nullptr;
  const auto* text = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  char* const begin = out;
  std::size_t lineFeeds = 0;
  const auto finished = [&](Problem problem, std::size_t offset, std::size_t length) {
    return Written{static_cast<std::size_t>(out - begin), problem, offset, length, lineFeeds};
  };
  std::size_t offset = 0;
  while (offset < size) {
    // ASCII is itself, and no sound mark composes with it: eight bytes at a
    // time where it runs on, else one, as between the words of a Japanese text.
    if (const unsigned char lead = text[offset]; lead < 0x80) {
      std::uint64_t word = 0;
      if (size - offset >= 8) std::memcpy(&word, text + offset, 8);
      if (size - offset >= 8 && (word & kHighBits) == 0) {
        // `out` may be `utf8` itself, behind the word just read.
        std::memcpy(out, &word, 8);
        lineFeeds += static_cast<std::size_t>(LineFeedsIn(word));
        out += 8;
        offset += 8;
      } else {
        *out++ = static_cast<char>(lead);
        lineFeeds += lead == '\n' ? 1 : 0;
        ++offset;
      }
      continue;
    }
    // Kana and kanji take the short way, one after another while they run
    // on: one load judges a character and what follows it.
    if (table == nullptr) table = EncodeTableByCodePoint();
    const std::size_t runStart = offset;
    if (runs != nullptr) {
      const RunTaken taken = runs(text + offset, size - offset, table, out);
      offset += taken.read;
      out += taken.written;
      lineFeeds += taken.lineFeeds;
    }
    for (const std::size_t lastWord = size >= 8 ? size - 8 : 0; size >= 8 && offset <= lastWord; offset += 3) {
      std::uint64_t word = 0;
      std::memcpy(&word, text + offset, 8);
      const char32_t plain = PlainThreeByteCharacter(word);
      const std::uint16_t bytes = plain == kNoCharacter ? 0 : table[plain];
      if (bytes <= 0xFF) break;
      *out++ = static_cast<char>(bytes >> 8);
      *out++ = static_cast<char>(bytes & 0xFF);
    }
    if (offset != runStart) continue;
    auto [codePoint, length] = DecodeUtf8(utf8.substr(offset));
    if (codePoint == kNoCharacter) return finished(Problem::NotUtf8, offset, length);
    if (SoundMarkFollows(text + offset + length, size - offset - length)) {
      const auto [mark, markLength] = DecodeUtf8(utf8.substr(offset + length));
      if (const char32_t composed = Composed(codePoint, mark); composed != kNoCharacter) {
        codePoint = composed;
        length += markLength;
      }
    }
    const std::uint16_t encoded = codePoint < 0x10000 ? table[codePoint] : 0;
    if (encoded == 0) {
      // A sound mark that did not compose is shown with the character it marks.
      const std::size_t start = IsCombiningSoundMark(codePoint) ? CharacterBefore(utf8, offset) : offset;
      return finished(Problem::NotInCodePage, start, offset + length - start);
    }
    if (encoded > 0xFF) *out++ = static_cast<char>(encoded >> 8);
    *out++ = static_cast<char>(encoded & 0xFF);
    offset += length;
  }
  return finished(Problem::None, 0, 0);
}

Encoding Encode(std::string_view utf8) {
  std::string bytes(utf8.size(), '\0');
  const Written written = EncodeTo(utf8, bytes.data());
  bytes.resize(written.size);
  return {std::move(bytes), written.problem, written.faultOffset, written.faultLength};
}

std::optional<std::string> TryFromUtf8(std::string_view utf8) {
  Encoding encoding = Encode(utf8);
  if (encoding.problem != Problem::None) return std::nullopt;
  return std::move(encoding.bytes);
}

std::size_t CodePage932Length(std::string_view bytes) {
  std::size_t whole = 0;
  while (whole < bytes.size()) {
    const auto [codePoint, length] = DecodeCp932(bytes.substr(whole));
    if (codePoint == kNoCharacter) break;
    whole += length;
  }
  return whole;
}

bool IsCodePage932(std::string_view bytes) { return CodePage932Length(bytes) == bytes.size(); }

std::string EscapedByte(unsigned char byte) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  return escaped;
}

std::string CodePointsOf(std::string_view utf8) {
  std::string points;
  while (!utf8.empty()) {
    const auto [codePoint, length] = DecodeUtf8(utf8);
    char text[16];
    std::snprintf(text, sizeof text, "%sU+%04X", points.empty() ? "" : " ", static_cast<unsigned>(codePoint));
    points += text;
    utf8.remove_prefix(length);
  }
  return points;
}

std::string EscapedBytes(std::string_view bytes, bool (*shows)(unsigned char)) {
  std::string shown;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    if (shows(value)) {
      shown += byte;
    } else {
      shown += EscapedByte(value);
    }
  }
  return shown;
}

std::string ToUtf8(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char32_t* singles = SingleByteTable();
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 2);  // two bytes of kanji are three of UTF-8
  // Written a chunk at a time: a string's append per byte is not inlined
  // everywhere (WebAssembly at -Os).
  char chunk[512];
  char* out = chunk;
  const unsigned char* at = BytesAt(bytes);
  const unsigned char* const end = at + bytes.size();
  while (at < end) {
    if (out > chunk + sizeof chunk - 4) {
      text.append(chunk, out);
      out = chunk;
    }
    const auto [codePoint, length] = DecodeWith(singles, at, static_cast<std::size_t>(end - at));
    if (codePoint == kNoCharacter) {
      *out++ = '\\';
      *out++ = 'x';
      *out++ = kHex[*at >> 4];
      *out++ = kHex[*at & 0xF];
    } else {
      out = PutUtf8(codePoint, out);
    }
    at += length;
  }
  text.append(chunk, out);
  return text;
}

}  // namespace korvel::cp932
