#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/cp932.h"

// Kana and kanji several at a time where the CPU can shuffle bytes: most of
// a Japanese list is runs of them between short stretches of ASCII. One
// source file per kind of CPU; where there is none (WebAssembly, other CPUs,
// an x86 without SSSE3) the scalar loop of EncodeTo does all of it.
namespace korvel::cp932 {

// What a run encoder took: bytes of the text, bytes written, and the line
// feeds among them.
struct RunTaken {
  std::size_t read = 0;
  std::size_t written = 0;
  std::size_t lineFeeds = 0;
};

// Writes to `out` the code page 932 bytes of the text that `text` (`size`
// bytes readable) begins with, as long as it can judge whole blocks at once:
// kana and kanji of three bytes (not E0, which leads overlong forms; no
// combining sound mark after them; two bytes in `table`, the encode table by
// code point) and the ASCII between them. Stops before anything else, and
// near the end of the text, where the scalar loop goes on. May write up to
// 16 bytes past what it reports, within the room of `size` bytes that `out`
// has; `out` may lie behind `text` in the same buffer.
using RunEncoder = RunTaken (*)(const unsigned char* text, std::size_t size, const std::uint16_t* table, char* out);

// This CPU's run encoder, or nullptr.
RunEncoder VectorRunEncoder();

// EncodeTo with `runs` for the runs of kana and kanji (nullptr: the scalar
// loop alone), so that the tests can hold either against the other.
Written EncodeToWith(RunEncoder runs, std::string_view utf8, char* out);

}  // namespace korvel::cp932
