// Reading a list from its file: pieces as the line rules cut them, across read
// blocks and passes, and the spool of a list turned into code page 932.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/cp932.h"
#include "convert/files/source_file.h"
#include "convert/format/list_source.h"
#include "convert/format/source_list.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

using namespace std::string_literals;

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
