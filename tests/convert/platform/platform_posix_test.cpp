#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/platform/interrupts.h"
#include "convert/platform/paths.h"
#include "tests/support/test_files.h"

namespace korvel::platform {
namespace {

using test::WriteFile;

// In a death test's child: the named unfinished file is removed, the forgotten
// one stays, and the process ends by the signal.
[[noreturn]] void InterruptWithFilesRegistered(const test::TempDir& dir, int signal) {
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  InterruptCleanup unfinished;
  unfinished.RemoveOnInterrupt(dir / "unfinished.tmp");
  InterruptCleanup published;
  published.RemoveOnInterrupt(dir / "published.pdb");
  published.Forget();
  std::raise(signal);
  std::_Exit(0);
}

class InterruptCleanupBySignal : public ::testing::TestWithParam<int> {};

TEST_P(InterruptCleanupBySignal, RemovesRegisteredFilesAndEndsAsTheSignalWould) {
  const test::TempDir dir;
  WriteFile(dir / "unfinished.tmp", "x");
  WriteFile(dir / "published.pdb", "x");
  EXPECT_EXIT(InterruptWithFilesRegistered(dir, GetParam()), ::testing::KilledBySignal(GetParam()), "");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"published.pdb"});
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptCleanupBySignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// nohup and background jobs ignore some signals; so does the process then.
[[noreturn]] void InterruptIgnoredHangUp(const test::TempDir& dir) {
  std::signal(SIGHUP, SIG_IGN);
  InterruptCleanup unfinished;
  unfinished.RemoveOnInterrupt(dir / "unfinished.tmp");
  std::raise(SIGHUP);
  std::_Exit(3);
}

TEST(InterruptCleanup, LeavesAnIgnoredSignalIgnored) {
  const test::TempDir dir;
  WriteFile(dir / "unfinished.tmp", "x");
  EXPECT_EXIT(InterruptIgnoredHangUp(dir), ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"unfinished.tmp"});
}

// A path as a file manager copies it: a file:// address is its path; quotes
// come off only where the quoted name is no file and the bare one is.
TEST(PathFromPastedText, TakesAnAddressAsItsPathAndQuotesOnlyAroundAFile) {
  test::TempDir dir;
  const std::string folder = dir.path().string();
  test::WriteFile(dir.path() / "a b.tbl", "");
  test::WriteFile(dir.path() / "'kept'.tbl", "");
  const std::pair<std::string, std::string> cases[] = {
      {"file://" + folder + "/a%20b.tbl", folder + "/a b.tbl"},
      {"file://localhost" + folder + "/a%20b.tbl", folder + "/a b.tbl"},
      {"file://host/a.tbl", "file://host/a.tbl"},
      {"\"" + folder + "/a b.tbl\"", folder + "/a b.tbl"},
      {"'" + folder + "/a b.tbl'", folder + "/a b.tbl"},
      {folder + "/'kept'.tbl", folder + "/'kept'.tbl"},
      {"\"" + folder + "/missing.tbl\"", "\"" + folder + "/missing.tbl\""},
      {"%41.tbl", "%41.tbl"},
      {"\"", "\""},
  };
  for (const auto& [pasted, path] : cases) EXPECT_EQ(PathFromPastedText(pasted), path) << pasted;
}

}  // namespace
}  // namespace korvel::platform
