// Dates the handheld would show wrong: which, and where, in a list as it is
// read; the database is the one the list gives all the same.
#include "convert/format/date_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/format/byte_sink.h"
#include "convert/to_database.h"

namespace korvel {
namespace {

TEST(DateFaultOf, WhatTheHandheldWouldShowWrong) {
  const std::vector<std::pair<std::string, DateFault>> cases = {
      {"1975/08/25 xx A", DateFault::None},
      {"1975/12/31 xx A", DateFault::None},
      {"1976/02/29 xx A", DateFault::None},
      {"2000/02/29 xx A", DateFault::None},
      {"\?\?\?\?/02/29 xx A", DateFault::None},  // a year not given may be a leap year
      {"1975/13/01 xx A", DateFault::MonthOutOfRange},
      {"1975/00/01 xx A", DateFault::MonthOutOfRange},
      {"1975/8/25 xx A", DateFault::MonthOutOfRange},  // "8/" makes 79
      {"1975/02/30 xx A", DateFault::DayNotInMonth},
      {"1975/02/29 xx A", DateFault::DayNotInMonth},
      {"1900/02/29 xx A", DateFault::DayNotInMonth},
      {"1975/04/31 xx A", DateFault::DayNotInMonth},
      {"1975/08/00 xx A", DateFault::DayNotInMonth},
      {"1975/08/3", DateFault::DayNotInMonth},  // the line ends in the day: "3" and a zero byte
      {"1975/\?\?/25 xx A", DateFault::UnknownMonthOrDay},
      {"\?\?\?\?/08/\?\? xx A", DateFault::UnknownMonthOrDay},
  };
  for (const auto& [line, fault] : cases) EXPECT_EQ(DateFaultOf(SourceLine(line)), fault) << line;
}

struct Told {
  std::uint64_t line;
  DateFault fault;
  std::string date;
  bool operator==(const Told&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Told& told) {
  return out << told.line << " " << static_cast<int>(told.fault) << " " << told.date;
}

// Lines are counted as the file has them: comments and blank lines too, an
// over-long line once, a last line without a line feed. Only the first
// reading tells, and the database is the list's as ever.
TEST(DateCheckedSource, TellsOfEachFaultyDateWithItsLineOnce) {
  const std::string list = "# comment\r\n\r\n1975/02/30 xx A\r\n1975/08/25 " + std::string(700, 'x') +
                           "\r\n1999/13/00 xx B\n\?\?\?\?/\?\?/\?\? xx C\n2000/01/01 xx D\n1975/\?\?/01";
  std::vector<Told> told;
  ListBytes bytes(list);
  DateCheckedSource source(bytes, [&](const DateWarning& warning) {
    told.push_back({warning.line, warning.fault, std::string(warning.date)});
  });
  StringSink checked;
  DatabaseWriter(source, DataKind::Birthday).WriteTo(checked, "x");
  const std::vector<Told> expected = {
      {3, DateFault::DayNotInMonth, "1975/02/30"},
      {5, DateFault::MonthOutOfRange, "1999/13/00"},
      {6, DateFault::UnknownMonthOrDay, "\?\?\?\?/\?\?/\?\?"},
      {8, DateFault::UnknownMonthOrDay, "1975/\?\?/01"},
  };
  EXPECT_EQ(told, expected);
  StringSink plain;
  ListToDatabase(list, "x", DataKind::Birthday, plain);
  EXPECT_EQ(checked.bytes(), plain.bytes());
}

}  // namespace
}  // namespace korvel
