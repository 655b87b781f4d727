#include "convert/to_database.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/error.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

using messages::Msg;

TEST(ListToDatabase, BytesInMemoryGiveTheFixturesOfEachKind) {
  const std::string list = test::ReadDataFile("friends.tbl");
  for (const auto& [kind, fixture] : {std::pair{DataKind::Birthday, "friends.birthday.pdb"},
                                      std::pair{DataKind::Anniversary, "friends.anniversary.pdb"}}) {
    StringSink out;
    const ConversionSummary summary = ListToDatabase(list, "friends", kind, out);
    EXPECT_TRUE(test::SameBytes(test::ReadDataFile(fixture), out.bytes())) << fixture;
    EXPECT_EQ(summary.records, 8U);
    EXPECT_EQ(summary.databaseName, "friends");
  }
}

TEST(ListToDatabase, PreparesTheNameAsTheFieldStoresIt) {
  StringSink out;
  const std::string name = std::string("n\0after", 7);
  EXPECT_EQ(ListToDatabase("", name, DataKind::Birthday, out).databaseName, "n");
  EXPECT_EQ(out.bytes().size(), 78U);
  try {
    ListToDatabase("1975/08/25 xx TARO\n", std::string("\0n", 2), DataKind::Birthday, out);
    FAIL() << "an empty name was taken";
  } catch (const ConvertError& error) {
    EXPECT_EQ(error.Step(), Msg::DatabaseNameEmpty);
  }
}

// A list that changes between passes: the second pass sees a longer text.
class ChangingList final : public ListSource {
 public:
  std::unique_ptr<ListPass> Pass() override {
    bytes_ = passes_++ == 0 ? "1975/08/25 xx TARO\n" : "1975/08/25 xx TAROU\n";
    return ListBytes(bytes_).Pass();
  }
  const std::filesystem::path& path() const override { return path_; }

 private:
  std::string bytes_;
  int passes_ = 0;
  std::filesystem::path path_ = "changing.tbl";
};

TEST(DatabaseWriter, RefusesAListThatChangesBetweenPasses) {
  ChangingList list;
  DatabaseWriter writer(list, DataKind::Birthday);
  EXPECT_EQ(writer.records(), 1U);
  StringSink out;
  try {
    writer.WriteTo(out, "n");
    FAIL() << "a changed list was written";
  } catch (const ConvertError& error) {
    EXPECT_EQ(error.Step(), Msg::SourceChanged);
    EXPECT_EQ(error.Details().path, "changing.tbl");
  }
}

TEST(ListBytes, CutsPiecesAsTheLineReaderDoes) {
  const std::string longLine = std::string(700, 'x') + "\n";
  const std::string bytes = "a\r\n\nb\x1A" + longLine + "end";
  ListBytes list(bytes);
  const std::unique_ptr<ListPass> pass = list.Pass();
  std::vector<std::string> pieces;
  std::string_view piece;
  while (pass->Next(piece)) pieces.emplace_back(piece);
  const std::vector<std::string> expected = {"a\r\n", "\n", "b\x1A" + std::string(637, 'x'),
                                             std::string(63, 'x') + "\n", "end"};
  EXPECT_EQ(pieces, expected);
}

// A list read in several runs, as a file is: what the watch says depends on
// the whole list, not on its first run.
TEST(LineEndWatch, TellsOfCarriageReturnsOnlyWhereNoRunHasALineFeed) {
  const struct {
    const char* label;
    std::vector<std::string> runs;
    std::optional<std::string> firstLine;
  } cases[] = {
      {"return_in_the_first_run", {"ab\rcd", "ef\r"}, "ab"},
      {"first_line_over_two_runs", {"ab", "cd\ref"}, "abcd"},
      {"line_feed_in_a_later_run", {"ab\rcd", "ef\n"}, std::nullopt},
      {"line_feed_before_any_return", {"ab\n", "cd\r"}, std::nullopt},
      {"no_return", {"ab", "cd"}, std::nullopt},
      {"no_list", {}, std::nullopt},
      {"long_first_line",
       {std::string(30, 'x'), std::string(30, 'y') + "\r"},
       std::string(30, 'x') + std::string(10, 'y') + "..."},
  };
  for (const auto& c : cases) {
    LineEndWatch watch;
    for (const std::string& run : c.runs) watch.See(run);
    EXPECT_EQ(watch.FirstCarriageReturnLine(), c.firstLine) << c.label;
  }
  // Through a conversion in memory, which reads its list as one run.
  StringSink out;
  EXPECT_EQ(ListToDatabase("1975/08/25 xx TARO\r1980/01/02 xx HANA\r", "n", DataKind::Birthday, out).carriageReturnLine,
            "1975/08/25 xx TARO");
}

}  // namespace
}  // namespace korvel
