#pragma once

#include <cstdint>
#include <optional>

namespace korvel {

// A date of the header: Palm OS counts seconds from the start of 1904, in the
// handheld's local time.
struct PalmDate {
  int year = 1904;
  unsigned month = 1;
  unsigned day = 1;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
};

// The date of `seconds`; nullopt for 0, which means the date was never set.
std::optional<PalmDate> PalmDateOf(std::uint32_t seconds);

}  // namespace korvel
