// tbl2pdb end to end, its options: defaults, kinds and names, --verbose, --list, several
// sources, --version and --help.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/tbl2pdb_fixture.h"
#include "tests/support/test_files.h"

namespace korvel::test {
namespace {

using namespace std::string_literals;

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
  EXPECT_EQ(run.err,
            MonthWarning("friends.tbl") +
                "read friends.tbl as code page 932 (Shift-JIS)\nwrote friends.pdb: 8 records, database 友達\n");
  fs::create_directory(dir / "one");
  WriteFile(dir / "one/a.tbl", "2000/01/01 xx A\n");
  EXPECT_EQ(Tbl2Pdb({"--verbose", "one/a.tbl"}).err,
            "read one/a.tbl as code page 932 (Shift-JIS)\nwrote one/a.pdb: 1 record, database a\n");
  // The output's default name comes from the source's, whatever --name says.
  EXPECT_EQ(Tbl2Pdb({"--verbose", "-n", "foo", "one/a.tbl"}).err,
            "read one/a.tbl as code page 932 (Shift-JIS)\nwrote one/a.pdb: 1 record, database foo\n");
  locale = "ja_JP.UTF-8";
  EXPECT_EQ(Tbl2Pdb({"--verbose", "one/a.tbl"}).err,
            "one/a.tbl を読み込みました (文字コード: コードページ 932 (Shift_JIS))\n"
            "one/a.pdb に書き込みました (レコード 1 件、データベース名「a」)\n");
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

// Several sources, as a shell's wildcard gives them: each to its own
// database, one failure leaving the others to be tried, the status the worst.
TEST_F(Tbl2PdbTest, SeveralSourcesEachGoToTheirOwnDatabase) {
  CopyFixture("friends.tbl");
  CopyFixture("友達.tbl");
  const CliResult run = Tbl2Pdb({"-v", "friends.tbl", "missing.tbl", "友達.tbl"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, MonthWarning("friends.tbl") +
                         "read friends.tbl as code page 932 (Shift-JIS)\n"
                         "wrote friends.pdb: 8 records, database friends\n"
                         "tbl2pdb: error: cannot open the source list \"missing.tbl\": No such file or directory\n" +
                         MonthWarning("友達.tbl") +
                         "read 友達.tbl as code page 932 (Shift-JIS)\n"
                         "wrote 友達.pdb: 8 records, database 友達\n");
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(dir / "friends.pdb")));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"friends.pdb", "friends.tbl", "友達.pdb", "友達.tbl"}));

  const CliResult listed = Tbl2Pdb({"--list", "-k", "anniversary", "friends.tbl", "友達.tbl"});
  EXPECT_EQ(listed.exitCode, 0);
  const std::string records =
      "1975/08/25 \n1980/01/02 \n\?\?\?\?/12/03 \n2001/04/01 結婚記念日\n1999/13/00 \n1965/02/03 創立記念\n"
      "2010/10/10 \n1234/05/06 \n";
  EXPECT_EQ(listed.out, "friends.tbl:\n" + records + "\n友達.tbl:\n" + records);
}

TEST_F(Tbl2PdbTest, VersionAndHelp) {
  EXPECT_EQ(Tbl2Pdb({"--version"}).out, "tbl2pdb " KORVEL_VERSION "\n");
  const CliResult help = Tbl2Pdb({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: tbl2pdb [-k|--kind birthday|anniversary]", 0), 0U) << help.out;
  // What -o says of its default is what the program does (friends.tbl gives friends.pdb).
  EXPECT_NE(help.out.find("  -o, --output PATH  the database file; default: the source's file name with its\n"
                          "                     last extension changed to \".pdb\", beside the source\n"),
            std::string::npos)
      << help.out;
  locale = "ja_JP.UTF-8";
  const CliResult japanese = Tbl2Pdb({"--help"});
  EXPECT_EQ(japanese.out.rfind("使い方: tbl2pdb [-k|--kind birthday|anniversary]", 0), 0U) << japanese.out;
  EXPECT_NE(japanese.out.find("  -o, --output パス  出力ファイル。既定は変換元ファイル名の最後の拡張子を\n"
                              "                     「.pdb」に替えたもの (変換元と同じディレクトリ)\n"),
            std::string::npos)
      << japanese.out;
}

TEST_F(Tbl2PdbTest, ListShowsControlBytesEscapedAndTextsUpToAZeroByte) {
  WriteFile(dir / "odd.tbl", "1975/08/25 xx \x1b]0;PWNED\x07\n2000/01/01 xx AB\0CD\n1999/01/01 xx \x7f\n"s);
  const CliResult run = Tbl2Pdb({"--list", "odd.tbl"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1975/08/25 \\x1B]0;PWNED\\x07\n2000/01/01 AB\n1999/01/01 \\x7F\n");
}

}  // namespace
}  // namespace korvel::test
