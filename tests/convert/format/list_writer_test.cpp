#include "convert/format/list_writer.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace korvel {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

TEST(TwoDigitBytesFor, EveryValueComesBackThroughTheFormula) {
  for (int value = 0; value < 256; ++value) {
    const std::array<char, 2> bytes = TwoDigitBytesFor(static_cast<std::uint8_t>(value));
    const std::string line = "1975/"s + bytes[0] + bytes[1] + "/01 xx X\n";
    EXPECT_EQ(MonthOf(SourceLine(line)), value) << line;
    for (const char byte : bytes) EXPECT_TRUE(byte > 0x20 && byte < 0x7F) << value;
  }
}

TEST(TwoDigitBytesFor, DigitsFirstThenQuestionMarksThenTensAfterNine) {
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "00"},   {7, "07"},   {25, "25"},  {99, "99"},  {100, ":0"}, {104, ":4"}, {105, "9?"},
      {106, ":6"}, {150, "?0"}, {159, "?9"}, {165, "??"}, {240, "H0"}, {255, "I5"}};
  for (const auto& [value, bytes] : expected) {
    const std::array<char, 2> got = TwoDigitBytesFor(static_cast<std::uint8_t>(value));
    EXPECT_EQ(std::string(got.data(), 2), bytes) << value;
  }
}

// A record whose text lives as long as the tests: a record views its text.
PdbRecord Record(std::string_view year, int month, int day, std::string text) {
  static std::list<std::string> texts;
  PdbRecord record;
  std::copy_n(year.begin(), 4, record.year.begin());
  record.month = static_cast<std::uint8_t>(month);
  record.day = static_cast<std::uint8_t>(day);
  record.text = texts.emplace_back(std::move(text));
  return record;
}

TEST(SourceLineFor, WritesTheColumnLayoutOfEachKind) {
  EXPECT_EQ(SourceLineFor(Record("1975", 8, 25, "TARO"), DataKind::Birthday), "1975/08/25 xx TARO\n");
  EXPECT_EQ(SourceLineFor(Record("2001", 4, 1, "\x8C\x8B"), DataKind::Anniversary), "2001/04/01 a \x8C\x8B\n");
  EXPECT_EQ(SourceLineFor(Record("\?\?\?\?", 165, 3, ""), DataKind::Birthday), "\?\?\?\?/\?\?/03 xx\n");
  EXPECT_EQ(SourceLineFor(Record("2010", 10, 10, ""), DataKind::Anniversary), "2010/10/10 a\n");
  // A line that ended inside its year is written as that short line again.
  EXPECT_EQ(SourceLineFor(Record("19\n\0"sv, 240, 240, ""), DataKind::Birthday), "19\n");
}

// Texts are copied in pieces of fixed sizes that overlap: every length up to
// past the largest piece, each byte in its place.
TEST(SourceLineFor, CopiesTextsOfEveryShortLengthWhole) {
  for (std::size_t length = 1; length <= 40; ++length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26 + (i >= 26 ? 32 : 0));
    EXPECT_EQ(SourceLineFor(Record("1975", 8, 25, text), DataKind::Birthday), "1975/08/25 xx " + text + "\n");
    EXPECT_EQ(SourceLineFor(Record("1975", 8, 25, text), DataKind::Anniversary), "1975/08/25 a " + text + "\n");
  }
}

// The line as the converter reads it: its first piece.
SourceLine FirstPiece(const std::string& line) {
  return SourceLine(std::string_view(line).substr(0, std::min(line.find('\n') + 1, kMaxPieceBytes)));
}

TEST(SourceLineFor, EveryLineReadsBackAsItsRecord) {
  const std::vector<PdbRecord> records = {
      Record("1975", 8, 25, "TARO"),
      Record("\?\?\?\?", 165, 165, "\x93\x63\x92\x86"),
      Record("1\r\x1A\xFF", 0, 255, "\x1B]0;x\x07"),
      Record("7\0\0\0"sv, 240, 240, ""),
      Record("7\n\0\0"sv, 240, 240, ""),
      Record("12\0\x34"sv, 13, 100, "x"),
      Record("19\0\n"sv, 240, 240, ""),
      Record("1\0\0\0"sv, 8, 25, "TARO"),
      Record("2000", 1, 1, std::string(625, 'L')),
  };
  for (const DataKind kind : {DataKind::Birthday, DataKind::Anniversary}) {
    for (const PdbRecord& record : records) {
      ASSERT_FALSE(WhyNoLineCarries(record, 0, kind)) << record.text;
      const std::string line = SourceLineFor(record, kind);
      const SourceLine read = FirstPiece(line);
      SCOPED_TRACE(line);
      EXPECT_TRUE(IsRecordLine(read));
      EXPECT_EQ(YearOf(read), record.year);
      EXPECT_EQ(MonthOf(read), record.month);
      EXPECT_EQ(DayOf(read), record.day);
      EXPECT_EQ(TextOf(read, kind), record.text);
    }
  }
}

struct ObstacleCase {
  const char* label;
  PdbRecord record;
  DataKind kind;
  LineObstacle obstacle;
  std::size_t position;
  unsigned char byte;
  std::size_t textBytes;
};

void PrintTo(const ObstacleCase& c, std::ostream* os) { *os << c.label; }

class RecordsNoLineCarries : public ::testing::TestWithParam<ObstacleCase> {};

TEST_P(RecordsNoLineCarries, AreNamedWithTheReason) {
  const ObstacleCase& c = GetParam();
  PdbRecord record = c.record;
  record.offset = 300;
  const auto why = WhyNoLineCarries(record, 4, c.kind);
  ASSERT_TRUE(why);
  EXPECT_EQ(why->index, 4U);
  EXPECT_EQ(why->offset, 300U);
  EXPECT_EQ(why->obstacle, c.obstacle);
  EXPECT_EQ(why->position, c.position);
  EXPECT_EQ(why->byte, c.byte);
  EXPECT_EQ(why->textBytes, c.textBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordsNoLineCarries,
    ::testing::Values(ObstacleCase{"year_of_letters", Record("ABCD", 1, 1, "X"), DataKind::Birthday,
                                   LineObstacle::YearStart, 0, 'A', 0},
                      ObstacleCase{"year_with_a_lead_byte",
                                   Record("\x89\xD4"
                                          "00",
                                          1, 1, ""),
                                   DataKind::Birthday, LineObstacle::YearStart, 0, 0x89, 0},
                      ObstacleCase{"year_of_minus", Record("-199", 1, 1, ""), DataKind::Birthday,
                                   LineObstacle::YearStart, 0, '-', 0},
                      ObstacleCase{"line_feed_in_the_year", Record("19\n5", 1, 1, ""), DataKind::Birthday,
                                   LineObstacle::YearLineFeed, 2, '\n', 0},
                      ObstacleCase{"short_year_with_a_date", Record("19\n\0"sv, 8, 240, ""), DataKind::Birthday,
                                   LineObstacle::YearLineFeed, 2, '\n', 0},
                      ObstacleCase{"short_year_with_a_text", Record("19\n\0"sv, 240, 240, "X"), DataKind::Anniversary,
                                   LineObstacle::YearLineFeed, 2, '\n', 0},
                      ObstacleCase{"space_in_the_text", Record("1975", 8, 25, "TARO YAMADA"), DataKind::Birthday,
                                   LineObstacle::TextStopByte, 4, ' ', 0},
                      ObstacleCase{"tab_in_the_text", Record("1975", 8, 25, "A\tB"), DataKind::Anniversary,
                                   LineObstacle::TextStopByte, 1, '\t', 0},
                      ObstacleCase{"hash_in_the_text", Record("1975", 8, 25, "No#1"), DataKind::Birthday,
                                   LineObstacle::TextStopByte, 2, '#', 0},
                      ObstacleCase{"cr_in_the_text", Record("1975", 8, 25, "\rX"), DataKind::Birthday,
                                   LineObstacle::TextStopByte, 0, '\r', 0},
                      ObstacleCase{"line_feed_in_the_text", Record("1975", 8, 25, "X\n"), DataKind::Birthday,
                                   LineObstacle::TextStopByte, 1, '\n', 0},
                      ObstacleCase{"birthday_text_too_long", Record("1975", 8, 25, std::string(626, 'L')),
                                   DataKind::Birthday, LineObstacle::TextTooLong, 0, 0, 626},
                      ObstacleCase{"anniversary_text_too_long", Record("1975", 8, 25, std::string(627, 'L')),
                                   DataKind::Anniversary, LineObstacle::TextTooLong, 0, 0, 627}),
    [](const ::testing::TestParamInfo<ObstacleCase>& info) { return std::string(info.param.label); });

TEST(WhyNoLineCarries, TheLongestTextsFitTheirKindsLine) {
  EXPECT_EQ(MaxLineTextBytes(DataKind::Birthday), 625U);
  EXPECT_EQ(MaxLineTextBytes(DataKind::Anniversary), 626U);
  EXPECT_FALSE(WhyNoLineCarries(Record("1975", 8, 25, std::string(626, 'L')), 0, DataKind::Anniversary));
}

TEST(WriteSourceList, HeadingThenTheLinesThatCanBeWritten) {
  PdbDatabase db;
  db.header.name = "\x97\x46\x92\x42\n";
  db.kind = DataKind::Anniversary;
  db.records = {Record("2001", 4, 1, "A"), Record("2002", 5, 2, "B C"), Record("2003", 6, 3, "")};
  test::StringSink out;
  WriteSourceList(out, db);
  EXPECT_EQ(out.bytes(), "# Korvel anniversary database \"\x97\x46\x92\x42\\x0A\"\n2001/04/01 a A\n2003/06/03 a\n");
  const auto uncarried = UncarriedRecords(db);
  ASSERT_EQ(uncarried.size(), 1U);
  EXPECT_EQ(uncarried.front().index, 1U);
}

}  // namespace
}  // namespace korvel
