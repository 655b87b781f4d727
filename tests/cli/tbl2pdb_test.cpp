// tbl2pdb end to end: the real executable, its exit codes, messages and files.
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

extern char** environ;

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::ReadDataFile;
using test::ReadFile;
using test::SameBytes;
using test::WriteFile;

struct CliResult {
  int exitCode;
  std::string out;
  std::string err;
};

class Tbl2PdbTest : public ::testing::Test {
 protected:
  // Runs tbl2pdb in the test folder; `shellPrefix` (a bash snippet) runs before it.
  CliResult Tbl2Pdb(const std::vector<std::string>& args, const std::string& shellPrefix = "") {
    std::vector<std::string> argv = {"/bin/bash",
                                     "-c",
                                     "cd \"$1\" && shift && " + (shellPrefix.empty() ? "" : shellPrefix + " && ") +
                                         "exec \"$@\" >\"$OUT\" 2>\"$ERR\"",
                                     "bash",
                                     dir.path().string(),
                                     KORVEL_TBL2PDB};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    const std::string outPath = capture / "out";
    setenv("OUT", outPath.c_str(), 1);
    const std::string errPath = capture / "err";
    setenv("ERR", errPath.c_str(), 1);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/bash", nullptr, nullptr, pointers.data(), environ) != 0) {
      ADD_FAILURE() << "cannot start bash";
      return {-1, "", ""};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(outPath), ReadFile(errPath)};
  }

  void CopyFixture(const std::string& name) { fs::copy_file(test::DataPath("friends.tbl"), dir / name); }

  test::TempDir dir;
  test::TempDir capture;
};

TEST_F(Tbl2PdbTest, DefaultsToABirthdayDatabaseNamedAfterTheSourceBesideIt) {
  fs::create_directory(dir / "lists");
  CopyFixture("lists/friends.tbl");
  const CliResult run = Tbl2Pdb({"lists/friends.tbl"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(dir / "lists/friends.pdb")));
}

TEST_F(Tbl2PdbTest, KindNameAndOutputFromOptions) {
  CopyFixture("friends.tbl");
  const CliResult run = Tbl2Pdb({"--kind=anniversary", "-n", "友達", "--output", "out.pdb", "friends.tbl"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string expected = ReadDataFile("friends.anniversary.pdb");
  expected.replace(0, 8, "\x97\x46\x92\x42\0\0\0\0"s);
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir / "out.pdb")));
}

TEST_F(Tbl2PdbTest, VerboseSaysWhatItWroteOnStandardError) {
  CopyFixture("friends.tbl");
  const CliResult run = Tbl2Pdb({"-v", "-n", "友達", "friends.tbl"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "wrote friends.pdb: 8 records, database 友達\n");
  fs::create_directory(dir / "one");
  WriteFile(dir / "one/a.tbl", "2000/01/01 xx A\n");
  EXPECT_EQ(Tbl2Pdb({"--verbose", "one/a.tbl"}).err, "wrote one/a.pdb: 1 record, database a\n");
}

TEST_F(Tbl2PdbTest, JapaneseFileNameGivesACodePage932DatabaseName) {
  const std::pair<std::string, std::string> cases[] = {
      {"友達", "\x97\x46\x92\x42"},
      {"か\u3099っこう", "\x82\xAA\x82\xC1\x82\xB1\x82\xA4"},  // decomposed, as macOS writes it
      {"\x97\x46\x92\x42", "\x97\x46\x92\x42"},                // code page 932 bytes, from a Windows archive
  };
  for (const auto& [name, bytes] : cases) {
    CopyFixture(name + ".tbl");
    const CliResult run = Tbl2Pdb({name + ".tbl"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / (name + ".pdb")).substr(0, bytes.size() + 1), bytes + '\0');
  }
}

TEST_F(Tbl2PdbTest, ListPrintsTheRecordsAndWritesNothing) {
  CopyFixture("friends.tbl");
  const CliResult run = Tbl2Pdb({"--list", "friends.tbl"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out,
            "1975/08/25 TARO\n1980/01/02 花子\n\?\?\?\?/12/03 田中\n2001/04/01 123456789\n1999/13/00 TAB\n"
            "1965/02/03 n立記念\n2010/10/10 \n1234/05/06 LAST\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"friends.tbl"});
  EXPECT_EQ(Tbl2Pdb({"--list", "-k", "anniversary", "friends.tbl"}).out,
            "1975/08/25 \n1980/01/02 \n\?\?\?\?/12/03 \n2001/04/01 結婚記念日\n1999/13/00 \n1965/02/03 創立記念\n"
            "2010/10/10 \n1234/05/06 \n");
}

TEST_F(Tbl2PdbTest, VersionAndHelp) {
  EXPECT_EQ(Tbl2Pdb({"--version"}).out, "tbl2pdb " KORVEL_VERSION "\n");
  const CliResult help = Tbl2Pdb({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: tbl2pdb [-k|--kind birthday|anniversary]", 0), 0U) << help.out;
}

struct ErrorCase {
  const char* label;
  std::vector<std::string> args;
  int exitCode;
  std::string err;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label; }

class Tbl2PdbErrors : public Tbl2PdbTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(Tbl2PdbErrors, ExitWithTheCodeAndMessage) {
  CopyFixture("friends.tbl");
  CopyFixture(".tbl");
  const CliResult run = Tbl2Pdb(GetParam().args);
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{".tbl", "friends.tbl"}));
}

const std::string kTryHelp = "Try 'tbl2pdb --help' for more information.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Tbl2PdbErrors,
    ::testing::Values(
        ErrorCase{"no_source", {}, 2, "tbl2pdb: error: no source list given\n" + kTryHelp},
        ErrorCase{
            "two_sources", {"a.tbl", "b.tbl"}, 2, "tbl2pdb: error: one source list at a time, not 2\n" + kTryHelp},
        ErrorCase{"unknown_option", {"-x", "friends.tbl"}, 2, "tbl2pdb: error: unknown option -x\n" + kTryHelp},
        ErrorCase{"unknown_kind",
                  {"-k", "other", "friends.tbl"},
                  2,
                  "tbl2pdb: error: unknown kind \"other\" (use birthday or anniversary)\n" + kTryHelp},
        ErrorCase{
            "missing_value", {"friends.tbl", "--name"}, 2, "tbl2pdb: error: option --name needs a value\n" + kTryHelp},
        ErrorCase{"missing_source",
                  {"nope.tbl"},
                  1,
                  "tbl2pdb: error: cannot open the source list \"nope.tbl\": No such file or directory\n"},
        ErrorCase{"output_is_source",
                  {"-o", "./friends.tbl", "friends.tbl"},
                  1,
                  "tbl2pdb: error: the output file \"./friends.tbl\" is the source list itself; choose another "
                  "output file\n"},
        ErrorCase{"name_outside_code_page_932",
                  {"-n", "Ann🎂", "friends.tbl"},
                  1,
                  "tbl2pdb: error: the database name \"Ann🎂\" has a character that code page 932 cannot hold: "
                  "\"🎂\"\n"},
        ErrorCase{"name_not_utf8",
                  {"-n",
                   "ab\xFF"
                   "cd",
                   "friends.tbl"},
                  1,
                  "tbl2pdb: error: the database name \"ab\\xFFcd\" is not valid UTF-8: \"\\xFF\"\n"},
        ErrorCase{"empty_name_from_file_name", {".tbl"}, 1, "tbl2pdb: error: the database name is empty\n"},
        ErrorCase{"disk_full",
                  {"-o", "/dev/full", "friends.tbl"},
                  1,
                  "tbl2pdb: error: cannot write the output file \"/dev/full\": No space left on device\n"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.label); });

TEST_F(Tbl2PdbTest, FileSizeLimitFailsTheRunAndKeepsThePreviousOutput) {
  std::string list;
  for (int i = 0; i < 500; ++i) list += "1975/08/25 xx SOMEONE\r\n";
  WriteFile(dir / "big.tbl", list);
  WriteFile(dir / "big.pdb", "previous");
  const CliResult run = Tbl2Pdb({"big.tbl"}, "ulimit -f 8 && trap '' XFSZ");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tbl2pdb: error: cannot write the output file \"big.pdb\": File too large\n");
  EXPECT_EQ(ReadFile(dir / "big.pdb"), "previous");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"big.pdb", "big.tbl"}));
}

}  // namespace
}  // namespace korvel
