#include "convert/format/source_list.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace korvel {
namespace {

using namespace std::string_literals;

struct LineCase {
  const char* label;
  std::string line;
  bool isRecord;
  std::string year;
  int month;
  int day;
  std::string birthdayText;
  std::string anniversaryText;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }

class RecordLineRules : public ::testing::TestWithParam<LineCase> {};

TEST_P(RecordLineRules, GiveFieldsAndTexts) {
  const LineCase& c = GetParam();
  const SourceLine line(c.line);
  ASSERT_EQ(IsRecordLine(line), c.isRecord);
  if (!c.isRecord) return;
  const YearBytes year = YearOf(line);
  EXPECT_EQ(std::string(year.data(), year.size()), c.year);
  EXPECT_EQ(MonthOf(line), c.month);
  EXPECT_EQ(DayOf(line), c.day);
  EXPECT_EQ(TextOf(line, DataKind::Birthday), c.birthdayText);
  EXPECT_EQ(TextOf(line, DataKind::Anniversary), c.anniversaryText);
  EXPECT_EQ(TextOf(line, DataKind::Other), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RecordLineRules,
    ::testing::Values(LineCase{"crlf_birthday", "1975/08/25 xx NAME\r\n", true, "1975", 8, 25, "NAME", ""},
                      LineCase{"flagged_anniversary", "2001/04/01 b 0123456789 WEDDING\n", true, "2001", 4, 1,
                               "123456789", "WEDDING"},
                      LineCase{"plain_anniversary", "2001/04/01 a KINEN\n", true, "2001", 4, 1, "INEN", "KINEN"},
                      LineCase{"birthday_ignores_flag", "1975/08/25 b NAME\n", true, "1975", 8, 25, "AME", ""},
                      LineCase{"unknown_year", "\?\?\?\?/12/03 xx NAME\n", true, "\?\?\?\?", 12, 3, "NAME", ""},
                      LineCase{"hash_ends_text", "1975/08/25 xx NAME#memo\n", true, "1975", 8, 25, "NAME", ""},
                      LineCase{"tab_ends_text", "1975/08/25 xx NAME\tmore\n", true, "1975", 8, 25, "NAME", ""},
                      LineCase{"shift_jis_text", "1980/01/02 xx \x89\xd4\x8e\x71\r\n", true, "1980", 1, 2,
                               "\x89\xd4\x8e\x71", ""},
                      LineCase{"month_not_range_checked", "1975/13/00 xx X\n", true, "1975", 13, 0, "X", ""},
                      LineCase{"question_marks_in_month", "1975/\?\?/\?\? xx X\n", true, "1975", 165, 165, "X", ""},
                      LineCase{"negative_formula_wraps", "1975/ 0/00 xx X\n", true, "1975", 0x100 - 160, 0, "X", ""},
                      LineCase{"ends_before_text", "2010/10/10\r\n", true, "2010", 10, 10, "", ""},
                      // Bytes past the end read as zero: (0 - '0') * 10 + (0 - '0') = -528, low 8 bits 0xF0.
                      LineCase{"single_digit_line", "7\n", true, "7\n\0\0"s, 0xF0, 0xF0, "", ""},
                      LineCase{"last_line_keeps_last_byte", "1234/05/06 xx LAST", true, "1234", 5, 6, "LAST", ""},
                      // A zero byte is a byte of the line; it ends only a text that reaches it.
                      LineCase{"zero_byte_ends_text", "2000/01/01 xx AB\0CD\n"s, true, "2000", 1, 1, "AB", ""},
                      LineCase{"zero_byte_as_separator",
                               "1975/08\0"
                               "25 xx TARO\n"s,
                               true, "1975", 8, 25, "TARO", ""},
                      // An extra zero byte moves the later fields along: '/' and '2' make the day.
                      LineCase{"zero_byte_before_day", "1975/08\0/25 xx TARO\n"s, true, "1975", 8, 248, "", "x"},
                      LineCase{"zero_byte_before_text", "2000/01/01 \0x NUL\n"s, true, "2000", 1, 1, "NUL", ""},
                      LineCase{"comment", "# 1975/08/25 xx NAME\n", false, "", 0, 0, "", ""},
                      LineCase{"space_first", " 1975/08/25 xx NAME\n", false, "", 0, 0, "", ""},
                      LineCase{"letter_first", "A1975/08/25 xx NAME\n", false, "", 0, 0, "", ""},
                      LineCase{"minus_first", "-1975/08/25 xx NAME\n", false, "", 0, 0, "", ""},
                      LineCase{"shift_jis_first", "\x89\xd4 1975/08/25\n", false, "", 0, 0, "", ""},
                      LineCase{"empty_line", "\r\n", false, "", 0, 0, "", ""},
                      LineCase{"zero_byte_first",
                               "\0"
                               "1975/08/25 xx NAME\n"s,
                               false, "", 0, 0, "", ""}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.label); });

// Every stop byte at every place in and around the blocks the scan passes
// over, among bytes below and above 0x24 that do not stop it, and among bytes
// above it alone, which the scan passes sixty-four at a time.
TEST(TextLength, StopsAtTheFirstStopByteWherever) {
  for (const std::string filler : {"\x93\x63!\"\x01\x1F$AZaz\x7F\x80\xFF\x81\x40", "\x93\x63$AZaz\x7F\x80\xFF"}) {
    for (const char stop : {' ', '\t', '\r', '\n', '#', '\0'}) {
      for (std::size_t at = 0; at < 200; ++at) {
        std::string text;
        while (text.size() < at) text += filler[text.size() % filler.size()];
        const std::string line = text + stop + "after" + std::string(40, 'x');
        ASSERT_EQ(TextLength(line), at) << static_cast<int>(stop) << " at " << at;
        ASSERT_EQ(TextLength(std::string_view(text)), at) << "no stop, " << at;
      }
    }
  }
}

// A text that ends less than a block from its line's end is looked at in
// the block that ends the line, whose first lanes (the date, its spaces) are
// not the text's.
TEST(TextOf, ShortTextsNearTheLineEndStopAtTheirFirstStopByte) {
  const std::string filler = "\x93\x63!\"\x01\x1F$AZ";
  for (const char stop : {' ', '\t', '\r', '\n', '#', '\0'}) {
    for (std::size_t at = 0; at < 20; ++at) {
      std::string text;
      while (text.size() < at) text += filler[text.size() % filler.size()];
      for (const std::string& after : {std::string(), std::string(1, stop), stop + "x"s}) {
        std::string line = "1975/08/25 xx ";
        line.append(text).append(after);
        ASSERT_EQ(TextOf(SourceLine(line), DataKind::Birthday), text)
            << static_cast<int>(stop) << " after " << at << " bytes, line of " << line.size();
      }
    }
  }
}

// The last line feed, searched a block at a time from the end: one or two
// of them at every place of texts of every length around a few blocks.
TEST(LastLineFeed, IsFoundWhereverItLies) {
  for (std::size_t size = 0; size < 70; ++size) {
    const std::string none(size, 'x');
    ASSERT_EQ(LastLineFeed(none), std::string_view::npos) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string one = none;
      one[at] = '\n';
      ASSERT_EQ(LastLineFeed(one), at) << "one at " << at << " of " << size;
      std::string two = one;
      two[at / 2] = '\n';
      ASSERT_EQ(LastLineFeed(two), at) << "two, the last at " << at << " of " << size;
    }
  }
}

TEST(RecordLineRules, TextIsAtMost626BytesOfAPiece) {
  const std::string piece = "1975/08/25 a " + std::string(kMaxPieceBytes - 13, 'x');
  EXPECT_EQ(TextOf(SourceLine(piece), DataKind::Anniversary).size(), 626U);
}

}  // namespace
}  // namespace korvel
