#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "convert/platform/files.h"
#include "convert/platform/language.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

// The unfinished file goes with its last handle, as when the process is
// killed and nothing of ours runs any more; published, it stays.
TEST(UnfinishedFile, GoesWithItsLastHandleUnlessPublished) {
  const test::TempDir dir;
  std::error_code error;
  platform::UnfinishedFile file =
      platform::CreateUnfinished(dir.path(), "out.pdb", platform::Access::Shared, {}, error);
  ASSERT_FALSE(error) << error.message();
  platform::WriteAll(file.handle, "bytes", error);
  file.handle.Close();
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});

  file = platform::CreateUnfinished(dir.path(), "out.pdb", platform::Access::Shared, {}, error);
  platform::WriteAll(file.handle, "bytes", error);
  platform::FlushToDisk(file.handle, error);
  platform::Publish(file, dir.path() / "out.pdb", error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.pdb"});
  EXPECT_EQ(test::ReadFile(dir.path() / "out.pdb"), "bytes");
}

// A reason that our code or the C runtime gives as an errno value is said in
// the system's own words, and so in the user's display language, as the
// system's own errors are: the C runtime's texts are English alone.
TEST(SystemReason, OfAnErrnoValueIsTheSystemsOwnForTheSameFailure) {
  const struct {
    int errnoValue;
    DWORD systemError;
  } cases[] = {{EACCES, ERROR_ACCESS_DENIED}, {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
               {ENOSPC, ERROR_DISK_FULL},     {EPIPE, ERROR_BROKEN_PIPE},
               {EIO, ERROR_IO_DEVICE},        {ENOENT, ERROR_FILE_NOT_FOUND}};
  for (const auto& c : cases) {
    for (const auto language : {platform::ReasonLanguage::English, platform::ReasonLanguage::Japanese}) {
      const std::string own =
          platform::SystemReason({static_cast<int>(c.systemError), std::system_category()}, language);
      EXPECT_EQ(platform::SystemReason({c.errnoValue, std::generic_category()}, language), own) << c.errnoValue;
      // Under a Japanese display language (CTest runs this once so), in Japanese.
      if (language == platform::ReasonLanguage::Japanese && platform::UserPrefersJapanese()) {
        EXPECT_TRUE(own.find_first_of("\x80\xE3") != std::string::npos) << own;
      }
    }
  }
}

}  // namespace
}  // namespace korvel
