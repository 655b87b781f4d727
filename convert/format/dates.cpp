#include "convert/format/dates.h"

#include <array>
#include <cstddef>

namespace korvel {
namespace {

constexpr unsigned kOmittedYear = 1604;
constexpr unsigned kSpreadsheetNoYear = 1900;

constexpr ReadDate kUnreadable{.problem = DateProblem::Unreadable};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The run of digits at the front of `text`, taken off it.
std::string_view TakeDigits(std::string_view& text) {
  std::size_t count = 0;
  while (count < text.size() && IsDigit(text[count])) ++count;
  const std::string_view digits = text.substr(0, count);
  text.remove_prefix(count);
  return digits;
}

unsigned ValueOf(std::string_view digits) {
  unsigned value = 0;
  for (const char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  return value;
}

// What may follow a date: nothing, or the time of a date-time.
bool EndsDate(std::string_view rest) { return rest.empty() || rest.front() == 'T' || rest.front() == 't'; }

ReadDate Made(std::string_view year, unsigned month, unsigned day) {
  ReadDate date;
  if (month < 1 || month > 12 || day < 1 || day > 31) return kUnreadable;
  if (!year.empty() && !IsPlaceholderYear(ValueOf(year))) {
    for (std::size_t i = 0; i < date.year.size(); ++i) date.year[i] = year[i];
  }
  date.month = static_cast<std::uint8_t>(month);
  date.day = static_cast<std::uint8_t>(day);
  return date;
}

// 19750825, --0825 and --08-25, each perhaps with a time.
ReadDate CompactDate(std::string_view text) {
  std::string_view rest = text;
  if (!rest.starts_with("--")) {
    const std::string_view digits = TakeDigits(rest);
    if (digits.size() != 8 || !EndsDate(rest)) return kUnreadable;
    return Made(digits.substr(0, 4), ValueOf(digits.substr(4, 2)), ValueOf(digits.substr(6)));
  }
  rest.remove_prefix(2);
  const std::string_view month = TakeDigits(rest);
  if (month.size() == 4 && EndsDate(rest)) return Made({}, ValueOf(month.substr(0, 2)), ValueOf(month.substr(2)));
  if (month.size() != 2 || !rest.starts_with('-')) return kUnreadable;
  rest.remove_prefix(1);
  const std::string_view day = TakeDigits(rest);
  if (day.size() != 2 || !EndsDate(rest)) return kUnreadable;
  return Made({}, ValueOf(month), ValueOf(day));
}

// Three numbers with "/", "-" or "." (1975-08-25, 1975/8/25, perhaps with a
// time): a four-digit year first, or last with
// the order of day and month as `order` says where both could be either.
ReadDate NumberedDate(std::string_view text, DateOrder order) {
  std::array<std::string_view, 3> parts;
  char separator = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    parts[i] = TakeDigits(text);
    if (parts[i].empty() || parts[i].size() > 4) return kUnreadable;
    if (i == 2) break;
    if (text.empty() || (separator != 0 && text.front() != separator)) return kUnreadable;
    separator = text.front();
    if (separator != '/' && separator != '-' && separator != '.') return kUnreadable;
    text.remove_prefix(1);
  }
  if (!EndsDate(text) && text.front() != ' ') return kUnreadable;
  if (parts[0].size() == 4) {
    if (parts[1].size() > 2 || parts[2].size() > 2) return kUnreadable;
    return Made(parts[0], ValueOf(parts[1]), ValueOf(parts[2]));
  }
  if (parts[0].size() > 2 || parts[1].size() > 2) return kUnreadable;
  // Outlook's "no date".
  if (ValueOf(parts[0]) == 0 && ValueOf(parts[1]) == 0) return {.problem = DateProblem::Empty};
  if (parts[2].size() != 4) return kUnreadable;
  const unsigned first = ValueOf(parts[0]);
  const unsigned second = ValueOf(parts[1]);
  const bool monthFirstFits = first >= 1 && first <= 12;
  const bool dayFirstFits = second >= 1 && second <= 12;
  DateOrder taken = order;
  if (taken == DateOrder::Unknown) {
    if (monthFirstFits && dayFirstFits && first != second) return {.problem = DateProblem::TwoWays};
    taken = monthFirstFits ? DateOrder::MonthFirst : DateOrder::DayFirst;
  }
  return taken == DateOrder::MonthFirst ? Made(parts[2], first, second) : Made(parts[2], second, first);
}

}  // namespace

bool IsPlaceholderYear(unsigned year) { return year == kOmittedYear || year == kSpreadsheetNoYear; }

ReadDate ReadDateText(std::string_view text, DateOrder order) {
  text = Trimmed(text);
  if (text.empty()) return {.problem = DateProblem::Empty};
  if (text.starts_with("--")) return CompactDate(text);
  std::string_view rest = text;
  if (TakeDigits(rest).size() == 8) return CompactDate(text);
  return NumberedDate(text, order);
}

}  // namespace korvel
