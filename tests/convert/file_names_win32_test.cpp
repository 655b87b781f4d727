/*
 * Checks that FileNamePart cuts at whichever Windows separator comes last, and that DefaultDbName
 * leaves a directory's dot out of account.
 */
#include <gtest/gtest.h>

#include "convert/file_names.h"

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

}  // namespace
}  // namespace korvel
