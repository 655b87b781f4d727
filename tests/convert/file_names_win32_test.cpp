#include <gtest/gtest.h>

#include "convert/file_names.h"
#include "convert/platform/paths.h"

namespace korvel {
namespace {

// Windows takes "\", "/" and a drive's ":" as separators alike.
TEST(FileNamePart, SplitsAtEveryWindowsSeparator) {
  // "C:friends.tbl" has no slash, so the colon alone must end the drive part.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\lists\\friends.tbl", "friends.tbl"}, {"C:/lists/friends.tbl", "friends.tbl"},
      {"C:friends.tbl", "friends.tbl"},          {"\\\\server\\share\\a.b\\friends", "friends"},
      {"lists\\sub/friends.tbl", "friends.tbl"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(FileNamePart(path), name) << path;
  EXPECT_EQ(DefaultDbName("a.b\\friends"), "friends");
}

// Explorer's "Copy as path" wraps the path in double quotes, which no Windows
// file name holds.
TEST(PathFromPastedText, TakesAPathOutOfItsDoubleQuotes) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"C:\\t\\friends.tbl\"", "C:\\t\\friends.tbl"},
      {"C:\\t\\friends.tbl", "C:\\t\\friends.tbl"},
      {"\"C:\\t\\friends.tbl", "\"C:\\t\\friends.tbl"},
      {"'C:\\t'", "'C:\\t'"},
      {"\"\"", ""},
  };
  for (const auto& [pasted, path] : cases) EXPECT_EQ(platform::PathFromPastedText(pasted), path) << pasted;
}

}  // namespace
}  // namespace korvel
