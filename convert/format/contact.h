#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One contact as an address book exports it: its name and its dates, before
// they are read.
namespace korvel {

// A date as a contact writes it, before it is read.
struct CardDate {
  std::string text;
  std::uint64_t line = 0;
  bool yearOmitted = false;  // Apple's X-APPLE-OMIT-YEAR names its year
};

struct ContactCard {
  std::uint64_t line = 0;  // where it begins: its BEGIN:VCARD, its CSV record
  // The display name, else the family and given names in the name's own
  // order; UTF-8, or code page 932 where the source is.
  std::string name;
  bool nameIsCp932 = false;
  bool encodingTold = false;  // the user said what it is, not the source
  bool nameCut = false;       // longer than a value that the reader keeps
  std::optional<CardDate> birthday;
  std::optional<CardDate> anniversary;
};

}  // namespace korvel
