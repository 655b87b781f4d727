#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/platform/files.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

// The unfinished file goes with its last handle, as when the process is
// killed and nothing of ours runs any more; published, it stays.
TEST(UnfinishedFile, GoesWithItsLastHandleUnlessPublished) {
  const test::TempDir dir;
  std::error_code error;
  platform::UnfinishedFile file = platform::CreateUnfinished(dir.path(), platform::Access::Shared, error);
  ASSERT_FALSE(error) << error.message();
  platform::WriteAll(file.handle, "bytes", error);
  file.handle.Close();
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});

  file = platform::CreateUnfinished(dir.path(), platform::Access::Shared, error);
  platform::WriteAll(file.handle, "bytes", error);
  platform::FlushToDisk(file.handle, error);
  platform::Publish(file, dir.path() / "out.pdb", error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.pdb"});
  EXPECT_EQ(test::ReadFile(dir.path() / "out.pdb"), "bytes");
}

}  // namespace
}  // namespace korvel
