#include "convert/file_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace korvel {
namespace {

struct NameCase {
  const char* source;
  const char* dbName;
  const char* outputName;
};

// Names each case by its source, so that a case's test keeps its name from
// build to build.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.source << '"'; }

class DefaultNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DefaultNames, DropOnlyTheLastExtensionOfTheFileName) {
  EXPECT_EQ(DefaultDbName(GetParam().source), GetParam().dbName);
  EXPECT_EQ(DefaultOutputName(GetParam().source), GetParam().outputName);
}

INSTANTIATE_TEST_SUITE_P(Sources, DefaultNames,
                         ::testing::Values(NameCase{"friends.tbl", "friends", "friends.pdb"},
                                           NameCase{"/home/u/lists/friends.tbl", "friends", "friends.pdb"},
                                           NameCase{"friends.data.tbl", "friends.data", "friends.data.pdb"},
                                           NameCase{".tbl", "", ".pdb"},
                                           NameCase{"dir.d/friends", "friends", "friends.pdb"},
                                           NameCase{"lists/", "", ".pdb"}, NameCase{"友達.tbl", "友達", "友達.pdb"}));

TEST(FileNamePart, SplitsAtTheLastSeparator) {
  EXPECT_EQ(FileNamePart("a/b/c.tbl"), "c.tbl");
  EXPECT_EQ(FileNamePart("c.tbl"), "c.tbl");
  EXPECT_EQ(WithoutExtension("a.b/c"), "a.b/c");
  EXPECT_EQ(WithoutExtension("a.b/c.d"), "a.b/c");
}

}  // namespace
}  // namespace korvel
