#include "convert/format/source_list.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/cp932.h"
#include "convert/files/source_file.h"
#include "convert/format/list_source.h"
#include "tests/support/test_files.h"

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

// Pieces as a 640-byte line reader cuts them, by a plain reference loop.
std::vector<std::string> ReferencePieces(const std::string& bytes) {
  std::vector<std::string> pieces;
  std::string piece;
  for (const char byte : bytes) {
    piece += byte;
    if (byte == '\n' || piece.size() == kMaxPieceBytes) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

std::vector<std::string> PiecesOf(ListPass& pass) {
  std::vector<std::string> pieces;
  std::string_view piece;
  while (pass.Next(piece)) pieces.emplace_back(piece);
  return pieces;
}

std::vector<std::string> ReadPieces(const std::string& path) {
  LineReader reader(path);
  return PiecesOf(reader);
}

struct PieceCase {
  const char* label;
  std::string bytes;
  std::vector<std::string> pieces;
};

void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.label; }

class LineReaderPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(LineReaderPieces, CutLikeA640ByteLineReader) {
  const test::TempDir dir;
  test::WriteFile(dir / "list.tbl", GetParam().bytes);
  EXPECT_EQ(ReadPieces(dir / "list.tbl"), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LineReaderPieces,
    ::testing::Values(
        PieceCase{"empty_file", "", {}}, PieceCase{"last_line_without_line_feed", "a\nb", {"a\n", "b"}},
        PieceCase{"cr_and_0x1a_are_data", "a\r\n\x1a\nz", {"a\r\n", "\x1a\n", "z"}},
        PieceCase{"empty_lines", "\n\n", {"\n", "\n"}},
        PieceCase{"639_bytes_with_line_feed", std::string(638, 'x') + "\n", {std::string(638, 'x') + "\n"}},
        PieceCase{"640_bytes_with_line_feed", std::string(639, 'x') + "\n", {std::string(639, 'x'), "\n"}},
        PieceCase{"long_line_in_pieces",
                  std::string(1300, 'x'),
                  {std::string(639, 'x'), std::string(639, 'x'), std::string(22, 'x')}},
        PieceCase{"zero_bytes_are_read", "a\0b\n"s, {"a\0b\n"s}}),
    [](const ::testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.label); });

// Lists of 3 MiB, read in blocks of 64 KiB, and of 17 MiB, large enough to
// be read in blocks of 1 MiB: in one pass and in each of three.
class LineReaderAcrossBlocks : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LineReaderAcrossBlocks, PiecesAcrossReadBufferBoundariesMatchAReferenceCut) {
  std::string bytes;
  for (unsigned i = 0; bytes.size() < GetParam(); ++i) {
    bytes.append((i * 7919U) % 1500U, static_cast<char>('a' + i % 26));
    if (i % 5 != 0) bytes += '\n';
  }
  const std::vector<std::string> reference = ReferencePieces(bytes);
  const test::TempDir dir;
  test::WriteFile(dir / "big.tbl", bytes);
  EXPECT_EQ(ReadPieces(dir / "big.tbl"), reference);
  SourceFile source(dir / "big.tbl", false, SourceFile::Passes::Several);
  for (int pass = 1; pass <= 3; ++pass) EXPECT_EQ(PiecesOf(*source.Pass()), reference) << "pass " << pass;
}

INSTANTIATE_TEST_SUITE_P(Sizes, LineReaderAcrossBlocks, ::testing::Values(std::size_t{3} << 20, std::size_t{17} << 20),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::to_string(info.param >> 20) + "MiB";
                         });

// Lines of many lengths, some longer than a piece, starting with a digit, "?"
// or something else; their bodies hold kana, digits and "?", so that the
// later pieces of a long line may start a record line too.
std::string ListOfMixedPieces() {
  constexpr std::string_view kStarts[] = {"1", "#", "?", "x", "9", " "};
  constexpr std::string_view kBody[] = {"7", "x", "\x82\xA0", "?", "#"};
  std::string list;
  for (unsigned i = 0; list.size() < std::size_t{3} * 1024 * 1024; ++i) {
    list += kStarts[i % std::size(kStarts)];
    for (unsigned n = (i * 7919U) % 1500U; n > 0; --n) list += kBody[(n + i) % std::size(kBody)];
    if (i % 7 != 0) list += "\r\n";
  }
  return list + "1975/08/25 xx the last, without a line feed";
}

// A UTF-8 list is spooled as it is turned; the spool keeps its record pieces
// alone, which must come back cut as the first pass cut them.
TEST(SourceFile, LaterPassesOfASpooledListGiveItsRecordPiecesAsTheFirstPassCutThem) {
  const std::string list = ListOfMixedPieces();
  const std::vector<std::string> pieces = ReferencePieces(list);
  std::vector<std::string> recordPieces;
  for (const std::string& piece : pieces) {
    if (StartsRecordLine(piece.front())) recordPieces.push_back(piece);
  }
  const test::TempDir dir;
  test::WriteFile(dir / "u.tbl", "\xEF\xBB\xBF" + cp932::ToUtf8(list));
  SourceFile source(dir / "u.tbl", false, SourceFile::Passes::Several);
  EXPECT_EQ(PiecesOf(*source.Pass()), pieces);
  EXPECT_EQ(PiecesOf(*source.Pass()), recordPieces);
  EXPECT_EQ(PiecesOf(*source.Pass()), recordPieces);
}

// Record lines of every shape that the one look at a line takes apart: a
// line feed at every place before the text columns, and after them each stop
// byte (a CR with and without a line feed) and the bytes below 0x24 that do
// not stop a text; the "b" flag; texts up to and past a piece's end; no line
// feed at the end.
std::string ListOfRecordShapes() {
  // Texts of bytes above 0x24 alone, and texts among whose bytes lie "!" and
  // a control byte.
  const std::string fillers[] = {
      "\x93\x63"
      "AB\x82\xA0"
      "xyz$"
      "0123456789",
      "\x93\x63"
      "AB!\x01\x82\xA0"
      "xyz$"};
  std::string list;
  for (const std::string head : {"1975/08/25 xx ", "2001/04/01 b 0123456789 ", "2001/04/01 a ", "?"}) {
    for (std::size_t cut = 1; cut < head.size(); ++cut) list.append(head, 0, cut).append("\n");
    // Every length near the start and near a piece's end.
    for (std::size_t length = 0; length < 660; length += length < 80 || length >= 600 ? 1 : 37) {
      for (const std::string& filler : fillers) {
        std::string text;
        while (text.size() < length) text += filler[(text.size() * 7 + length) % filler.size()];
        for (const std::string& ending :
             {"\n"s, "\r\n"s, "\r"s, " memo\r\n"s, "#\n"s, "\t\r\n"s, "\0x\n"s, "\r\r\n"s, "# and no line feed"s}) {
          list.append(head).append(text).append(ending);
        }
        list.append("# a comment\r\n");
      }
    }
  }
  // The last line is shorter than the blocks that the look at a text takes.
  return list + "1975/08/25 xx the last, with no line feed";
}

std::vector<std::pair<std::string, std::string>> RecordLinesOf(ListPass& pass, DataKind kind) {
  std::vector<std::pair<std::string, std::string>> lines;
  ForEachRecordLine(pass, kind,
                    [&](const SourceLine& line, std::string_view text) { lines.emplace_back(line.bytes(), text); });
  return lines;
}

TEST(ForEachRecordLine, CutsPiecesAndFindsTextsAsTheLineRulesDo) {
  const std::string list = ListOfRecordShapes();
  const test::TempDir dir;
  test::WriteFile(dir / "shapes.tbl", list);
  for (const DataKind kind : {DataKind::Birthday, DataKind::Anniversary, DataKind::Other}) {
    std::vector<std::pair<std::string, std::string>> expected;
    for (const std::string& piece : ReferencePieces(list)) {
      if (StartsRecordLine(piece.front())) expected.emplace_back(piece, TextOf(SourceLine(piece), kind));
    }
    ListBytes bytes(list);
    const std::vector<std::pair<std::string, std::string>> inMemory = RecordLinesOf(*bytes.Pass(), kind);
    LineReader reader(dir / "shapes.tbl");
    const std::vector<std::pair<std::string, std::string>> fromFile = RecordLinesOf(reader, kind);
    ASSERT_EQ(inMemory.size(), expected.size());
    ASSERT_EQ(fromFile.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(inMemory[i], expected[i]) << "record line " << i << ", kind " << static_cast<int>(kind);
      ASSERT_EQ(fromFile[i], expected[i]) << "record line " << i << ", kind " << static_cast<int>(kind);
    }
  }
}

}  // namespace
}  // namespace korvel
