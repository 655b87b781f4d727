#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

// Reading code page 932 back: a table by byte, built once from the code
// page's own tables, so that a list is not searched character by character.
// The search stays as the rule that the tests hold the table to.
namespace korvel::cp932 {

// The character at the front of `bytes` (not empty) and its length;
// kNoCharacter and 1 where the first byte begins none.
std::pair<char32_t, std::size_t> DecodeCp932(std::string_view bytes);

// The same, found by a search of the code page's single bytes.
std::pair<char32_t, std::size_t> DecodeCp932Searched(std::string_view bytes);

}  // namespace korvel::cp932
