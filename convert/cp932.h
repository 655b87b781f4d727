#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The one place where text that arrives as Unicode (window fields, command-line
// arguments, file names) becomes code page 932 bytes, and where such bytes are
// shown again. The conversion itself never decodes them. One table, generated
// from glibc's CP932, holds the code page on every platform, so a name gives
// the same bytes wherever it is converted.
//
// A leaf: it throws nothing of the conversion's, so that the component layer
// may count bytes without linking the conversion.
namespace korvel::cp932 {

enum class Problem {
  None,
  NotUtf8,        // the text is not valid UTF-8
  NotInCodePage,  // a character that code page 932 cannot hold
};

struct Encoding {
  std::string bytes;  // the code page 932 bytes, complete when problem is None
  Problem problem = Problem::None;
  // Where the first fault lies in the UTF-8 text: the invalid bytes, or the
  // character (after composition, so a kana and its sound mark) that does not fit.
  std::size_t faultOffset = 0;
  std::size_t faultLength = 0;
};

// Converts UTF-8 to code page 932. A kana followed by a combining sound mark
// (U+3099, U+309A), as decomposed file names spell it, is composed first.
// Never writes a "?" for what does not fit.
Encoding Encode(std::string_view utf8);

// What EncodeTo wrote: how many bytes, and the first fault as in Encoding.
struct Written {
  std::size_t size = 0;
  Problem problem = Problem::None;
  std::size_t faultOffset = 0;
  std::size_t faultLength = 0;
  std::size_t lineFeeds = 0;  // among the bytes written
};

// Encode into `out`, which has room for utf8.size() bytes (code page 932 is
// never longer than UTF-8) and may be where `utf8` itself lies: a whole list
// is turned in place, block by block.
Written EncodeTo(std::string_view utf8, char* out);

// The bytes of Encode, or nullopt on any problem.
std::optional<std::string> TryFromUtf8(std::string_view utf8);

// True when `bytes` is nothing but whole characters of code page 932.
bool IsCodePage932(std::string_view bytes);

// How many bytes from the start of `bytes` are whole characters of code page 932.
std::size_t CodePage932Length(std::string_view bytes);

// For display: bytes that are not code page 932 are shown as \xNN.
std::string ToUtf8(std::string_view bytes);

// The code points of UTF-8 `utf8` as a message names them: "U+0041 U+1F600".
std::string CodePointsOf(std::string_view utf8);

// A byte as it is shown where it cannot be: "\xNN".
std::string EscapedByte(unsigned char byte);

// `bytes` with each byte that `shows` refuses written as \xNN.
std::string EscapedBytes(std::string_view bytes, bool (*shows)(unsigned char));

// What DecodeUtf8 gives for a byte that does not begin a valid character.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// The code point at the front of UTF-8 `text` (not empty) and its length in
// bytes; kNoCharacter and 1 for a byte that does not begin a valid,
// shortest-form sequence.
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view text);

void AppendUtf8(char32_t codePoint, std::string& text);

// UTF-8 as UTF-16: each byte that DecodeUtf8 refuses becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view utf8);

// UTF-16 (a window text, a wide string of Windows) as UTF-8: a surrogate
// without its partner becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);

// A file name's bytes as a window text, and back, where file names are bytes
// (POSIX). What is UTF-8 is read as UTF-8; each other byte, always 0x80 or
// above, rides alone as the unit U+DC00 + byte, a lone surrogate that no UTF-8
// gives, so that the name comes back byte for byte.
std::u16string Utf16FromFileName(std::string_view bytes);
std::string FileNameFromUtf16(std::u16string_view text);

// `bytes` in UTF-8, when code page 932 gives exactly those bytes back from it:
// each byte is part of a character of the code page, and none is one of the
// characters that it holds twice (NEC's and IBM's row of the same sign).
std::optional<std::string> Utf8GivingBack(std::string_view bytes);

// The characters of a name that is not UTF-8 but is code page 932 (a list
// unpacked from a Windows archive), in UTF-8, when the code page gives exactly
// those bytes back for them; nullopt for any other name.
std::optional<std::string> Cp932NameAsUtf8(std::string_view bytes);

// A file name's bytes as a person reads them: UTF-8 as it stands; a name that
// is not UTF-8 but is code page 932 in its characters; anything else with each
// byte that is not UTF-8 shown as \xNN.
std::string ShownFileName(std::string_view bytes);

}  // namespace korvel::cp932
