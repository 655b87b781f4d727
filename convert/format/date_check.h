#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "convert/format/list_source.h"
#include "convert/format/source_list.h"

// Dates that the handheld would show wrong. A record's month and day are
// stored as the list's two digits make them, unchecked, so a month 13, a
// 30 February or a "??" (stored as 165) goes into the database as written;
// these are found here, to be said, never to change what is written.
namespace korvel {

enum class DateFault {
  None,
  MonthOutOfRange,    // not 1 to 12
  DayNotInMonth,      // 00, 02/30, or 02/29 of a year that has none
  UnknownMonthOrDay,  // "??", which the formula makes 165
};

DateFault DateFaultOf(const SourceLine& line);

struct DateWarning {
  std::uint64_t line = 0;  // in the source, from 1
  DateFault fault = DateFault::None;
  std::string_view date;  // the line's year, month and day as written (up to ten bytes)
};

using DateWarningCallback = std::function<void(const DateWarning&)>;

// The date of a record line as written: its first ten bytes, up to its line end.
std::string_view WrittenDateOf(const SourceLine& line);

// A source whose readings are the inner source's, the first whole one telling
// `warn` of each record line whose date the handheld would show wrong, with
// its line number. A reading begun again from the start (a list found to be
// UTF-8 late) tells only of lines not told of yet.
class DateCheckedSource final : public ListSource {
 public:
  DateCheckedSource(ListSource& inner, DateWarningCallback warn) : inner_(inner), warn_(std::move(warn)) {}

  std::unique_ptr<ListPass> Pass() override;
  const std::filesystem::path& path() const override { return inner_.path(); }

 private:
  class CheckedPass;

  ListSource& inner_;
  DateWarningCallback warn_;
  bool checked_ = false;        // a whole reading has been checked
  std::uint64_t toldUpTo_ = 0;  // the lines told of so far
};

}  // namespace korvel
