#include "convert/format/palm_date.h"

#include <chrono>

namespace korvel {

std::optional<PalmDate> PalmDateOf(std::uint32_t seconds) {
  if (seconds == 0) return std::nullopt;
  using namespace std::chrono;
  const sys_seconds when = sys_days{year{1904} / January / 1} + std::chrono::seconds{seconds};
  const sys_days day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss time{when - day};
  return PalmDate{static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(time.hours().count()),
                  static_cast<unsigned>(time.minutes().count()),
                  static_cast<unsigned>(time.seconds().count())};
}

}  // namespace korvel
