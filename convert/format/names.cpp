#include "convert/format/names.h"

#include <algorithm>
#include <cstddef>

namespace korvel {
namespace {

// Whether a UTF-8 text holds a character of East Asian scripts (U+2E80 on):
// all the three-byte sequences from E2 BA 80, and the four-byte ones.
bool HoldsEastAsianUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xE3) return true;
    if (lead == 0xE2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xBA) return true;
  }
  return false;
}

bool HoldsNonAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

std::string TrimmedName(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::string NameInItsOwnOrder(std::string_view family, std::string_view given, bool cp932) {
  const std::string familyName = TrimmedName(family);
  const std::string givenName = TrimmedName(given);
  if (familyName.empty() || givenName.empty()) return familyName + givenName;
  const bool eastAsian = cp932 ? HoldsNonAscii(familyName) || HoldsNonAscii(givenName)
                               : HoldsEastAsianUtf8(familyName) || HoldsEastAsianUtf8(givenName);
  return eastAsian ? familyName + givenName : givenName + " " + familyName;
}

}  // namespace korvel
