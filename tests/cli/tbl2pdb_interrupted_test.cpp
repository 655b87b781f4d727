// tbl2pdb end to end, interrupted: signals, runs killed half-way and what they
// leave, and systems without unnamed files.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/platform/hidden_name.h"
#include "tests/cli/tbl2pdb_fixture.h"
#include "tests/support/open_watch.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"

namespace korvel::test {
namespace {

struct InterruptCase {
  const char* label;
  int signal;
  std::size_t atOpen;  // 0: in the first pass, before the output exists; 1: while it is being written
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.label; }

class Tbl2PdbInterrupted : public Tbl2PdbTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(Tbl2PdbInterrupted, EndsAsTheSignalWouldAndLeavesTheFolderAsItWas) {
  const InterruptCase& c = GetParam();
  CopyFixture("friends.tbl");
  WriteFile(dir / "out.pdb", "previous");
  // The signal is sent while the run waits to open the list, and acts when the open returns.
  const test::OpenWatch watch(dir / "friends.tbl", [&](std::size_t opened, int, pid_t pid) {
    if (opened == c.atOpen) ::kill(pid, c.signal);
  });
  if (!watch.available()) GTEST_SKIP() << "fanotify needs CAP_SYS_ADMIN";
  const CliResult run = Tbl2Pdb({"-o", "out.pdb", "friends.tbl"}, {.shellPrefix = "ulimit -c 0"});
  EXPECT_EQ(run.exitCode, 128 + c.signal);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(dir / "out.pdb"), "previous");
  EXPECT_EQ(dir.Names(), kUntouched);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Tbl2PdbInterrupted,
    ::testing::Values(InterruptCase{"int_early", SIGINT, 0}, InterruptCase{"int_late", SIGINT, 1},
                      InterruptCase{"term_early", SIGTERM, 0}, InterruptCase{"term_late", SIGTERM, 1},
                      InterruptCase{"hup_early", SIGHUP, 0}, InterruptCase{"hup_late", SIGHUP, 1},
                      InterruptCase{"quit_early", SIGQUIT, 0}, InterruptCase{"quit_late", SIGQUIT, 1}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) { return std::string(info.param.label); });

// Killed while the finished file has its hidden name and before it takes the
// output's: a later run for that output removes what was left, and leaves
// alone the hidden file of a writer that is still at that step; a run for
// another output looks at neither, and what was left can be read back. As
// root over an output of mode 0000 and as another user over one its owner may
// write but not read: the hidden file can still be opened to try its lock.
TEST_F(Tbl2PdbTest, LaterRunRemovesWhatAKilledRunLeftButNotALiveWritersFile) {
  // Root reads the output of mode 0000 that the first case leaves, and the second runs as nobody.
  if (!test::CanActAsAnotherUser()) GTEST_SKIP() << "both cases need the tests to run as root";
  const std::string script = R"sh(
    # Stopped, or gone: a run that never reaches the step must not hang the test.
    stopped() { until [[ ! -e /proc/$1 || $(cut -d' ' -f3 /proc/$1/stat) == T ]]; do sleep 0.01; done; }
    hidden() { compgen -G '.korvel-*.tmp' | wc -l; }
    KORVEL_TEST_STOP_BEFORE_RENAME=1 "$0" -o out.pdb friends.tbl & live=$!
    stopped $live
    echo "live: $(hidden)"
    KORVEL_TEST_STOP_BEFORE_RENAME=1 "$0" -o out.pdb friends.tbl & killed=$!
    # Bash's own report of the kill may come after the wait, whenever it reaps the
    # child: until the status is kept, the shell's standard error goes nowhere.
    exec 3>&2 2>/dev/null
    stopped $killed && kill -KILL $killed
    wait $killed
    status=$?
    exec 2>&3 3>&-
    echo "killed: $status $(hidden)"
    "$0" -o other.pdb friends.tbl
    echo "other output: $? $(hidden)"
    said=$("$1" -o back.tbl "$2" 2>&1)
    echo "read back: $? $said $(hidden)"
    "$0" -o out.pdb friends.tbl
    echo "later: $? $(hidden)"
    kill -CONT $live && wait $live
    echo "live went on: $? $(hidden)"
    stat -c %a out.pdb)sh";
  const std::string killedRunsFile = platform::HiddenName("out.pdb", 1);
  const struct {
    Launch launch;
    std::string readBack;  // pdb2tbl's status, and its message
    std::string mode;      // the output's, at the end
  } cases[] = {
      {{.shellPrefix = "chmod 0000 out.pdb"}, "0 ", "0"},
      // Its owner may not read what was left, as the output it was to replace.
      {{.shellPrefix = "chown nobody friends.tbl out.pdb && chmod 0200 out.pdb", .unprivileged = true},
       "1 pdb2tbl: error: cannot open the database \"" + killedRunsFile + "\": Permission denied",
       "200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.launch.unprivileged ? "as nobody" : "as the test's user");
    const test::TempDir folder;
    fs::copy_file(test::DataPath("friends.tbl"), folder / "friends.tbl");
    WriteFile(folder / "out.pdb", "previous");
    const CliResult run = test::RunProgram({"/bin/bash", "-c", script, KORVEL_TBL2PDB, KORVEL_PDB2TBL, killedRunsFile},
                                           folder.path(), c.launch);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "live: 1\nkilled: 137 2\nother output: 0 2\nread back: " + c.readBack +
                           " 2\nlater: 0 1\nlive went on: 0 0\n" + c.mode + "\n");
    for (const char* written : {"out.pdb", "other.pdb"})
      EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(folder / written))) << written;
    std::vector<std::string> names = {"friends.tbl", "other.pdb", "out.pdb"};
    if (c.readBack == "0 ") names.insert(names.begin(), "back.tbl");
    EXPECT_EQ(folder.Names(), names);
  }
}

// A hidden file without permissions is one whose writer was killed between
// making it and locking it, or one that is at that step now: it is removed
// once it is more than a minute old, by a clock the test sets forward.
TEST_F(Tbl2PdbTest, HiddenFileWithoutPermissionsIsRemovedOnceAMinuteOld) {
  const std::string leftover = platform::HiddenName("out.pdb", 0);
  const std::string script = R"sh(
    "$0" -o out.pdb friends.tbl
    echo "now: $? $(compgen -G '.korvel-*.tmp' | wc -l)"
    ASAN_OPTIONS=verify_asan_link_order=0 faketime -f +61s "$0" -o out.pdb friends.tbl
    echo "a minute on: $? $(compgen -G '.korvel-*.tmp' | wc -l)")sh";
  for (const bool unprivileged : {false, true}) {
    SCOPED_TRACE(unprivileged ? "as nobody" : "as the test's user");
    const test::TempDir folder;
    fs::copy_file(test::DataPath("friends.tbl"), folder / "friends.tbl");
    std::string prefix = "touch ";
    prefix.append(leftover).append(" && chmod 0 ").append(leftover);
    if (unprivileged) prefix.append(" && chown nobody ").append(leftover);
    const CliResult run = test::RunProgram({"/bin/bash", "-c", script, KORVEL_TBL2PDB}, folder.path(),
                                           {.shellPrefix = prefix, .unprivileged = unprivileged});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "now: 0 1\na minute on: 0 0\n");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"friends.tbl", "out.pdb"}));
  }
}

// Where the system cannot make unnamed files, the unfinished output and the
// spool are hidden named files: run in a mount namespace where the process's
// /proc/PID/fd is an empty folder, so that an unnamed file could never be
// linked in (the rest of /proc stays, which the sanitizers need).
struct NamedFallbackCase {
  const char* label;
  std::string shellPrefix;  // in the test folder, before the namespace
  std::string innerPrefix;  // in the namespace, just before tbl2pdb
  std::vector<std::string> args;
  std::size_t interruptAtOpen;  // of friends.tbl; none when past the opens
  int exitCode;
  std::string err;
  std::string outPdb;  // or kFriendsPdb
};

void PrintTo(const NamedFallbackCase& c, std::ostream* os) { *os << c.label; }

class Tbl2PdbWithoutUnnamedFiles : public Tbl2PdbTest, public ::testing::WithParamInterface<NamedFallbackCase> {};

TEST_P(Tbl2PdbWithoutUnnamedFiles, LeaveNothingBehindEither) {
  const NamedFallbackCase& c = GetParam();
  if (test::RunProgram({"unshare", "--mount", "true"}, dir.path()).exitCode != 0) {
    GTEST_SKIP() << "a mount namespace needs CAP_SYS_ADMIN";
  }
  CopyFixture("friends.tbl");
  WriteFile(dir / "out.pdb", "previous");
  fs::create_directory(dir / "spool");
  const test::OpenWatch watch(dir / "friends.tbl", [&](std::size_t opened, int, pid_t pid) {
    if (opened == c.interruptAtOpen) ::kill(pid, SIGINT);
  });
  std::vector<std::string> command = {"unshare",
                                      "--mount",
                                      "--propagation",
                                      "private",
                                      "/bin/bash",
                                      "-c",
                                      "mount -t tmpfs none /proc/$$/fd && " + c.innerPrefix + " && exec \"$@\"",
                                      "bash",
                                      KORVEL_TBL2PDB};
  command.insert(command.end(), c.args.begin(), c.args.end());
  const CliResult run =
      test::RunProgram(command, dir.path(), {.shellPrefix = "export TMPDIR=spool && " + c.shellPrefix});
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.err, c.err);
  EXPECT_TRUE(SameBytes(Expected(c.outPdb), ReadFile(dir / "out.pdb")));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"friends.tbl", "out.pdb", "spool"}));
  EXPECT_TRUE(fs::is_empty(dir / "spool"));
}

constexpr std::size_t kNoInterruption = 99;

INSTANTIATE_TEST_SUITE_P(
    Runs, Tbl2PdbWithoutUnnamedFiles,
    ::testing::Values(
        NamedFallbackCase{"replaces_the_output",
                          "true",
                          "true",
                          {"-o", "out.pdb", "friends.tbl"},
                          kNoInterruption,
                          0,
                          "",
                          kFriendsPdb},
        NamedFallbackCase{"interrupted_while_writing",
                          "true",
                          "true",
                          {"-o", "out.pdb", "friends.tbl"},
                          1,
                          128 + SIGINT,
                          "",
                          "previous"},
        // Over a 1 KiB limit, which the message still fits in.
        NamedFallbackCase{"write_fails",
                          "for i in {1..200}; do echo '1975/08/25 xx SOMEONE'; done >friends.tbl",
                          "ulimit -f 1",
                          {"-o", "out.pdb", "friends.tbl"},
                          kNoInterruption,
                          1,
                          "tbl2pdb: error: cannot write the output file \"out.pdb\": File too large\n",
                          "previous"},
        NamedFallbackCase{
            "spool_write_fails",
            "exec < <(for i in {1..200}; do echo '1975/08/25 xx SOMEONE'; done)",
            "ulimit -f 1",
            {"-n", "friends", "-o", "out.pdb", "-"},
            kNoInterruption,
            1,
            "tbl2pdb: error: cannot keep a copy of the source list \"-\" in the folder \"spool\" for reading it "
            "again: File too large\n",
            "previous"},
        // The list arrives slowly; the signal comes once its spool has a name.
        NamedFallbackCase{"interrupted_while_spooling",
                          "exec < <(exec 2>/dev/null; cat friends.tbl; exec sleep 5) && "
                          "{ { until compgen -G 'spool/.korvel-*' >/dev/null; do sleep 0.01; done; kill -INT $$; } & }",
                          "true",
                          {"-n", "friends", "-o", "out.pdb", "-"},
                          kNoInterruption,
                          128 + SIGINT,
                          "",
                          "previous"}),
    [](const ::testing::TestParamInfo<NamedFallbackCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace korvel::test
