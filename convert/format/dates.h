#pragma once

#include <cstdint>
#include <string_view>

#include "convert/format/source_list.h"

// The dates that contacts and calendars write, read into a list's year,
// month and day. Bytes in, a date out; what cannot be read is said as data.
namespace korvel {

// How a date of three numbers, day and month both 12 or less, is read.
enum class DateOrder { Unknown, MonthFirst, DayFirst };

enum class DateProblem {
  None,
  Unreadable,  // no form of date that is read here
  TwoWays,     // "03/04/1975": day and month cannot be told apart
  Empty,       // nothing there, or a form that says "no date" (Outlook's 0/0/00)
};

struct ReadDate {
  YearBytes year{'?', '?', '?', '?'};  // "????" when the year is unknown
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  DateProblem problem = DateProblem::None;
};

// The years that stand for "no year": 1604 (which phones write for a date
// without one) and 1900 (which spreadsheets and address books do).
bool IsPlaceholderYear(unsigned year);

// Reads 19750825, 1975-08-25, --0825, --08-25, a date-time that begins with
// one of these (its date as written: no zone moves it), 1975/8/25, and, with
// `order`, 8/25/1975 or 25.8.1975; spaces around it are ignored. A missing or
// placeholder year becomes "????".
ReadDate ReadDateText(std::string_view text, DateOrder order);

}  // namespace korvel
