// tbl2pdb end to end: the real executable, its exit codes, messages and files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "convert/platform/hidden_name.h"
#include "tests/support/open_watch.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::ReadDataFile;
using test::ReadFile;
using test::SameBytes;
using test::WriteFile;

using CliResult = test::ProgramResult;
using test::Launch;

// What --list and -v say of friends.tbl's line 8, 1999/13/00, the file shown as `shown`.
std::string MonthWarning(const std::string& shown) {
  return "tbl2pdb: warning: line 8 of \"" + shown +
         "\": the month of 1999/13/00 is not 1 to 12; the handheld will show the date wrong\n";
}

class Tbl2PdbTest : public ::testing::Test {
 protected:
  // Runs tbl2pdb in the test folder.
  CliResult Tbl2Pdb(const std::vector<std::string>& args, const Launch& launch = {}) {
    return test::RunInLocale(locale, KORVEL_TBL2PDB, args, dir.path(), launch);
  }

  void CopyFixture(const std::string& name) { fs::copy_file(test::DataPath("friends.tbl"), dir / name); }

  test::TempDir dir;
  // The locale tbl2pdb runs under: English messages unless a test asks otherwise.
  std::string locale = "C.UTF-8";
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

// A database of ours given as the list is almost surely a mistake: it is still
// converted as a list, as asked, with a word on standard error.
TEST_F(Tbl2PdbTest, ADatabaseGivenAsTheListIsConvertedWithAWarning) {
  const std::string database = ReadDataFile("friends.anniversary.pdb");
  std::string otherCreator = database;
  otherCreator.replace(64, 4, "Othr");
  const std::pair<std::string, bool> cases[] = {
      {ReadDataFile("friends.birthday.pdb"), true},
      {database, true},
      {database.substr(0, 78), true},  // a database without records
      {database.substr(0, 77), false},
      {otherCreator, false},
  };
  for (const auto& [bytes, warned] : cases) {
    WriteFile(dir / "in.tbl", bytes);
    const CliResult run = Tbl2Pdb({"-n", "x", "-o", "out.pdb", "in.tbl"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("begins as a Korvel database") != std::string::npos, warned) << run.err;
    EXPECT_TRUE(fs::exists(dir / "out.pdb"));
  }
  WriteFile(dir / "in.tbl", database);
  // Told that it is a list in code page 932, tbl2pdb never looks at the
  // first block; told the encoding alone, it looks for the format.
  EXPECT_EQ(Tbl2Pdb({"-e", "cp932", "--from", "list", "-n", "x", "-o", "out.pdb", "in.tbl"}).err, "");
  for (const std::vector<std::string>& told : {std::vector<std::string>{}, std::vector<std::string>{"-e", "cp932"}}) {
    std::vector<std::string> args = told;
    args.insert(args.end(), {"-n", "x", "-o", "out.pdb", "in.tbl"});
    EXPECT_EQ(Tbl2Pdb(args).err,
              "tbl2pdb: warning: the source list \"in.tbl\" begins as a Korvel database does; to read a database "
              "back, use pdb2tbl\n");
  }
  locale = "ja_JP.UTF-8";
  EXPECT_EQ(Tbl2Pdb({"-n", "x", "-o", "out.pdb", "in.tbl"}).err,
            "tbl2pdb: 警告: 変換元ファイル「in.tbl」の先頭は Korvel のデータベースと同じ形です。"
            "データベースを読み戻すには pdb2tbl を使ってください\n");
}

// A calendar is known by its first line, whatever its name; -v says what of
// it was taken and what passed over, by reason; --from list reads it as a list.
TEST_F(Tbl2PdbTest, ACalendarGivesItsYearlyEvents) {
  fs::copy_file(test::DataPath("calendar.ics"), dir / "family.txt");
  CliResult run = Tbl2Pdb({"-v", "-k", "anniversary", "family.txt"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(
      run.err,
      "read family.txt as iCalendar: took 5; passed over 2 not repeated yearly, 1 without the date of the kind, 1 "
      "without a summary\nwrote family.pdb: 5 records, database family\n");
  locale = "ja_JP.UTF-8";
  EXPECT_EQ(Tbl2Pdb({"-v", "family.txt"}).err,
            "family.txt を iCalendar として読みました: 5 件を取り込み、毎年繰り返さない 2 件、その種類の日付のない 1 "
            "件、件名のない 1 件を飛ばしました\n"
            "family.pdb に書き込みました (レコード 5 件、データベース名「family」)\n");
  locale = "C.UTF-8";
  run = Tbl2Pdb({"--from", "list", "-n", "x", "-o", "list.pdb", "family.txt"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err,
            "tbl2pdb: warning: the source list \"family.txt\" has no record lines; the database holds no records\n");
  WriteFile(dir / "a.ics", "2000/01/01 xx A\n");
  EXPECT_EQ(Tbl2Pdb({"--from", "icalendar", "--list", "a.ics"}).out, "");
}

// A carriage return alone is data, and only a line feed ends a line: a list
// that has carriage returns and no line feed (an old Mac file) reads as one
// line, converted as such with a word that names its first line.
TEST_F(Tbl2PdbTest, AListOfCarriageReturnsAloneIsConvertedWithAWarning) {
  // 41 bytes, a record's 15 and thirteen 友: cut at a whole character within the 40 shown.
  std::string longLine = "2000/01/01 xx A";
  std::string longShown = longLine;
  for (int i = 0; i < 13; ++i) {
    longLine += "\x97\x46";
    if (i < 12) longShown += "友";
  }
  const auto utf16 = [](std::string_view ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
  };
  const struct {
    const char* label;
    std::string list;
    std::optional<std::string> firstLine;  // as the warning shows it
  } cases[] = {
      {"old_mac", "2000/01/01 xx A\r2000/01/02 xx B\r", "2000/01/01 xx A"},
      {"one_line_and_its_return", "2000/01/01 xx A\r", "2000/01/01 xx A"},
      {"long_first_line", longLine + "\r2000/01/01 xx B\r", longShown + "..."},
      {"utf16", utf16("2000/01/01 xx A\r2000/01/02 xx B\r"), "2000/01/01 xx A"},
      {"crlf", "2000/01/01 xx A\r\n2000/01/02 xx B\r\n", std::nullopt},
      {"one_line_feed_at_the_end", "2000/01/01 xx A\r2000/01/02 xx B\r\n", std::nullopt},
      {"no_line_end", "2000/01/01 xx A", std::nullopt},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "in.tbl", c.list);
    const std::string warning =
        c.firstLine ? "tbl2pdb: warning: the source list \"in.tbl\" has carriage returns and no line feed: its first "
                      "line, \"" +
                          *c.firstLine +
                          "\", ends in a carriage return alone, but only a line feed ends a line, so the whole list "
                          "reads as one line\n"
                    : "";
    const CliResult run = Tbl2Pdb({"-n", "x", "-o", "out.pdb", "in.tbl"});
    EXPECT_EQ(run.exitCode, 0) << c.label << ": " << run.err;
    EXPECT_EQ(run.err, warning) << c.label;
    EXPECT_TRUE(fs::exists(dir / "out.pdb")) << c.label;
    // --list, which writes nothing, says it too.
    const CliResult listed = Tbl2Pdb({"--list", "in.tbl"});
    EXPECT_EQ(listed.exitCode, 0) << c.label;
    EXPECT_EQ(listed.err, warning) << c.label;
  }
  WriteFile(dir / "in.tbl", "2000/01/01 xx A\r2000/01/02 xx B\r");
  EXPECT_EQ(Tbl2Pdb({"--list", "in.tbl"}).out, "2000/01/01 A\n");
  // Read once, from a pipe, as from a file.
  EXPECT_EQ(Tbl2Pdb({"-n", "x", "-o", "out.pdb", "-"}, {.shellPrefix = "exec < <(cat in.tbl)"}).err,
            "tbl2pdb: warning: the source list \"-\" has carriage returns and no line feed: its first line, "
            "\"2000/01/01 xx A\", ends in a carriage return alone, but only a line feed ends a line, so the whole "
            "list reads as one line\n");
  locale = "ja_JP.UTF-8";
  EXPECT_EQ(
      Tbl2Pdb({"-v", "-n", "x", "-o", "out.pdb", "in.tbl"}).err,
      "tbl2pdb: 警告: 変換元ファイル「in.tbl」には CR があり、LF がありません。最初の行「2000/01/01 xx A」の行末は "
      "CR だけですが、行を区切るのは LF だけなので、リスト全体が 1 行として読まれます\n"
      "in.tbl を読み込みました (文字コード: コードページ 932 (Shift_JIS))\n"
      "out.pdb に書き込みました (レコード 1 件、データベース名「x」)\n");
}

// A date the handheld would show wrong is still written as the list says;
// --list and -v say so with the line, of a list or of the file a list is
// made of, and nothing else does.
TEST_F(Tbl2PdbTest, DatesTheHandheldWouldShowWrongAreToldWithTheirLine) {
  WriteFile(dir / "a.tbl", "# dates\r\n1975/02/30 xx A\r\n1975/\?\?/01 xx B\r\n1976/02/29 xx C\r\n");
  const std::string warnings =
      "tbl2pdb: warning: line 2 of \"a.tbl\": 1975/02/30 is a day its month does not have; the handheld will show "
      "the date wrong\n"
      "tbl2pdb: warning: line 3 of \"a.tbl\": \"\?\?\" in the month or day of 1975/\?\?/01 is stored as 165; the "
      "handheld will show the date wrong\n";
  CliResult run = Tbl2Pdb({"--list", "a.tbl"});
  EXPECT_EQ(run.out, "1975/02/30 A\n1975/165/01 B\n1976/02/29 C\n");
  EXPECT_EQ(run.err, warnings);
  EXPECT_EQ(Tbl2Pdb({"-o", "quiet.pdb", "a.tbl"}).err, "");
  run = Tbl2Pdb({"-v", "-o", "told.pdb", "a.tbl"});
  EXPECT_EQ(run.err.substr(0, warnings.size()), warnings);
  EXPECT_TRUE(SameBytes(ReadFile(dir / "quiet.pdb"), ReadFile(dir / "told.pdb")));
  WriteFile(dir / "b.ics",
            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:A\r\nRRULE:FREQ=YEARLY\r\nDTSTART;VALUE=DATE:19750431\r\n"
            "END:VEVENT\r\n");
  locale = "ja_JP.UTF-8";
  EXPECT_EQ(Tbl2Pdb({"--list", "b.ics"}).err,
            "tbl2pdb: 警告: 「b.ics」の 5 行目: 1975/04/31 はその月にない日です。ハンドヘルドではこの日付が正しく表示"
            "されません\n");
  WriteFile(dir / "c.tbl", "1999/13/01 xx A\n");
  EXPECT_EQ(Tbl2Pdb({"--list", "-"}, {.shellPrefix = "exec < <(cat c.tbl)"}).err,
            "tbl2pdb: 警告: 「-」の 1 行目: 1999/13/01 の月が 1 から 12 の間にありません。ハンドヘルドではこの日付が"
            "正しく表示されません\n");
}

// A CSV export is known by its header or its name; -v says what was taken;
// a date that reads two ways is refused, and nothing written.
TEST_F(Tbl2PdbTest, ACsvExportGivesItsContacts) {
  fs::copy_file(test::DataPath("outlook.csv"), dir / "outlook.csv");
  CliResult run = Tbl2Pdb({"-v", "--date-order", "mdy", "outlook.csv"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "read outlook.csv as CSV: took 2; passed over 1 without the date, 0 without a name\n"
            "wrote outlook.pdb: 2 records, database outlook\n");
  fs::remove(dir / "outlook.pdb");
  run = Tbl2Pdb({"outlook.csv"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "tbl2pdb: error: line 3 of \"outlook.csv\": the date \"12/3/1960\" reads two ways; say which with "
            "--date-order mdy or dmy\n");
  EXPECT_FALSE(fs::exists(dir / "outlook.pdb"));
  fs::copy_file(test::DataPath("outlook.ja.csv"), dir / "address.txt");
  locale = "ja_JP.UTF-8";
  EXPECT_EQ(Tbl2Pdb({"-v", "address.txt"}).err,
            "address.txt を CSV として読みました: 2 件を取り込み、日付のない 1 件、名前のない 0 件を飛ばしました\n"
            "address.pdb に書き込みました (レコード 2 件、データベース名「address」)\n");
  EXPECT_EQ(Tbl2Pdb({"--from", "csv", "-k", "anniversary", "--list", "address.txt"}).out, "2001/06/10 山田花子\n");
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

// Standard output on a full disk: every write of it is reported.
TEST_F(Tbl2PdbTest, OutputThatCannotBeWrittenIsReported) {
  CopyFixture("friends.tbl");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"--list", "friends.tbl"}}) {
    std::vector<std::string> command = {"/bin/bash", "-c", "exec \"$0\" \"$@\" >/dev/full", KORVEL_TBL2PDB};
    command.insert(command.end(), args.begin(), args.end());
    const CliResult run = test::RunProgram(command, dir.path());
    EXPECT_EQ(run.exitCode, 1) << args[0];
    EXPECT_EQ(run.err, args[0] == "--list"
                           ? MonthWarning("friends.tbl") +
                                 "tbl2pdb: error: cannot write the list to standard output: No space "
                                 "left on device\n"
                           : "tbl2pdb: error: cannot write to standard output: No space left on device\n");
  }
}

const std::string kTryHelp = "Try 'tbl2pdb --help' for more information.\n";
const std::string kTryHelpJa = "詳しくは「tbl2pdb --help」を実行してください\n";

// Every text of the user's that a message repeats: control bytes and bytes
// that are not UTF-8 reach the terminal as \xNN, never raw.
TEST_F(Tbl2PdbTest, EveryTextOfTheUsersIsShownEscaped) {
  CopyFixture("friends.tbl");
  CopyFixture("e\x1b[2J\nx.tbl");
  WriteFile(dir / "o\a.pdb", "previous");
  fs::create_hard_link(dir / "o\a.pdb", dir / "other.pdb");
  const struct {
    std::vector<std::string> args;
    std::string shellPrefix;
    std::string err;
  } cases[] = {
      {{"-v", "-n", "A\x1b[31mRED\a", "-o", "n.pdb", "friends.tbl"},
       "true",
       MonthWarning("friends.tbl") +
           "read friends.tbl as code page 932 (Shift-JIS)\nwrote n.pdb: 8 records, database A\\x1B[31mRED\\x07\n"},
      {{"-v", "e\x1b[2J\nx.tbl"},
       "true",
       MonthWarning("e\\x1B[2J\\x0Ax.tbl") +
           "read e\\x1B[2J\\x0Ax.tbl as code page 932 (Shift-JIS)\nwrote e\\x1B[2J\\x0Ax.pdb: 8 records, database "
           "e\\x1B[2J\\x0Ax\n"},
      {{"-k", "\x1b[2J", "friends.tbl"},
       "true",
       "tbl2pdb: error: unknown kind \"\\x1B[2J\" (use birthday or anniversary)\n" + kTryHelp},
      {{"--\x1b\xff", "friends.tbl"}, "true", "tbl2pdb: error: unknown option --\\x1B\\xFF\n" + kTryHelp},
      {{"-n", "\x1b\U0001F382", "friends.tbl"},
       "true",
       "tbl2pdb: error: the database name \"\\x1B\U0001F382\" has a character that code page 932 cannot hold: "
       "\"\U0001F382\"\n" +
           kTryHelp},
      {{"-o", "no\x1b/x.pdb", "friends.tbl"},
       "true",
       "tbl2pdb: error: cannot create the output file \"no\\x1B/x.pdb\": No such file or directory\n"},
      {{"-o", "o\a.pdb", "friends.tbl"},
       "true",
       "tbl2pdb: warning: the output file \"o\\x07.pdb\" has 2 names; the others keep the old content\n"},
      {{"-n", "x", "-o", "n.pdb", "-"},
       "export TMPDIR=$'\\e]0;x\\a' && exec < <(cat friends.tbl)",
       "tbl2pdb: error: cannot create a temporary file in the folder \"\\x1B]0;x\\x07\" to keep a copy of the "
       "source list \"-\": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tbl2Pdb(c.args, {.shellPrefix = c.shellPrefix}).err, c.err) << c.args[0];
  }
}

// The Japanese texts are UTF-8: under a locale of another character set
// (EUC-JP, built here so that it is there), or of none beyond ASCII, messages
// are English, the system's reason too, and other bytes are escaped.
TEST_F(Tbl2PdbTest, MessagesKeepToTheLocalesCharacterSet) {
  const test::TempDir locales;
  const std::string withEucJp = "export LOCPATH=" + locales.path().string();
  ASSERT_EQ(test::RunProgram({"localedef", "-f", "EUC-JP", "-i", "ja_JP", locales / "ja_JP.eucJP"}, dir.path()).err,
            "");
  ASSERT_EQ(test::RunInLocale("ja_JP.eucJP", "locale", {"charmap"}, dir.path(), {.shellPrefix = withEucJp}).out,
            "EUC-JP\n");
  CopyFixture("friends.tbl");
  for (const std::string runLocale : {"ja_JP.eucJP", "ja_JP", "C"}) {
    locale = runLocale;
    EXPECT_EQ(Tbl2Pdb({"友達.tbl"}, {.shellPrefix = withEucJp}).err,
              "tbl2pdb: error: cannot open the source list \"\\xE5\\x8F\\x8B\\xE9\\x81\\x94.tbl\": No such file or "
              "directory\n")
        << locale;
    EXPECT_EQ(Tbl2Pdb({"-v", "-n", "友達", "-o", "n.pdb", "friends.tbl"}, {.shellPrefix = withEucJp}).err,
              MonthWarning("friends.tbl") +
                  "read friends.tbl as code page 932 (Shift-JIS)\n"
                  "wrote n.pdb: 8 records, database \\xE5\\x8F\\x8B\\xE9\\x81\\x94\n")
        << locale;
    EXPECT_EQ(Tbl2Pdb({"--help"}, {.shellPrefix = withEucJp}).out.rfind("Usage: tbl2pdb", 0), 0U) << locale;
  }
}

struct ErrorCase {
  const char* label;
  std::vector<std::string> args;
  int exitCode;
  std::string err;
  std::string japaneseErr;  // the same under a Japanese locale
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label; }

class Tbl2PdbErrors : public Tbl2PdbTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(Tbl2PdbErrors, ExitWithTheCodeAndMessageInTheUsersLanguage) {
  CopyFixture("friends.tbl");
  CopyFixture(".tbl");
  for (const auto& [runLocale, err] : {std::pair{"C.UTF-8", GetParam().err}, std::pair{"en_US.UTF-8", GetParam().err},
                                       std::pair{"ja_JP.UTF-8", GetParam().japaneseErr}}) {
    locale = runLocale;
    const CliResult run = Tbl2Pdb(GetParam().args);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << locale;
    EXPECT_EQ(run.err, err) << locale;
    EXPECT_EQ(run.out, "") << locale;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{".tbl", "friends.tbl"})) << locale;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tbl2PdbErrors,
    ::testing::Values(
        ErrorCase{"no_source",
                  {},
                  2,
                  "tbl2pdb: error: no source list given\n" + kTryHelp,
                  "tbl2pdb: エラー: 変換元ファイルが指定されていません\n" + kTryHelpJa},
        ErrorCase{"output_for_two_sources",
                  {"-o", "x.pdb", "friends.tbl", "friends.tbl"},
                  2,
                  "tbl2pdb: error: --output names the output of one source list; 2 were given, and each goes to "
                  "its own\n" +
                      kTryHelp,
                  "tbl2pdb: エラー: --output は 1 つの変換元ファイルにしか指定できません。2 "
                  "個指定されており、それぞれ既定の出力に書き出されます\n" +
                      kTryHelpJa},
        ErrorCase{"name_for_two_sources",
                  {"--name=x", "friends.tbl", "a.tbl"},
                  2,
                  "tbl2pdb: error: --name names the output of one source list; 2 were given, and each goes to its "
                  "own\n" +
                      kTryHelp,
                  "tbl2pdb: エラー: --name は 1 つの変換元ファイルにしか指定できません。2 "
                  "個指定されており、それぞれ既定の出力に書き出されます\n" +
                      kTryHelpJa},
        ErrorCase{
            "one_of_several_gives_no_name",
            {"friends.tbl", ".tbl"},
            2,
            "tbl2pdb: error: the file name \".tbl\" gives an empty database name; give one with --name\n" + kTryHelp,
            "tbl2pdb: エラー: ファイル名「.tbl」から作るとデータベース名が空になります。--name "
            "で指定してください\n" +
                kTryHelpJa},
        ErrorCase{"unknown_option",
                  {"-x", "friends.tbl"},
                  2,
                  "tbl2pdb: error: unknown option -x\n" + kTryHelp,
                  "tbl2pdb: エラー: 不明なオプション「-x」です\n" + kTryHelpJa},
        ErrorCase{
            "unknown_kind",
            {"-k", "other", "friends.tbl"},
            2,
            "tbl2pdb: error: unknown kind \"other\" (use birthday or anniversary)\n" + kTryHelp,
            "tbl2pdb: エラー: 不明な種類「other」です (birthday か anniversary を指定してください)\n" + kTryHelpJa},
        ErrorCase{"missing_value",
                  {"friends.tbl", "--name"},
                  2,
                  "tbl2pdb: error: option --name needs a value\n" + kTryHelp,
                  "tbl2pdb: エラー: オプション「--name」には値が必要です\n" + kTryHelpJa},
        ErrorCase{
            "missing_source",
            {"nope.tbl"},
            1,
            "tbl2pdb: error: cannot open the source list \"nope.tbl\": No such file or directory\n",
            "tbl2pdb: エラー: 変換元ファイル「nope.tbl」を開けません: そのようなファイルやディレクトリはありません\n"},
        // A name that ends in a separator names no file to take the database name from, and no list.
        ErrorCase{"source_with_a_separator_at_its_end",
                  {"friends.tbl/"},
                  1,
                  "tbl2pdb: error: cannot open the source list \"friends.tbl/\": Not a directory\n",
                  "tbl2pdb: エラー: 変換元ファイル「friends.tbl/」を開けません: ディレクトリではありません\n"},
        ErrorCase{"folder_with_a_separator_at_its_end",
                  {"./"},
                  1,
                  "tbl2pdb: error: cannot read the source list \"./\": Is a directory\n",
                  "tbl2pdb: エラー: 変換元ファイル「./」を読み込めません: ディレクトリです\n"},
        // Found before the list is read: it does not exist.
        ErrorCase{"file_name_not_utf8",
                  {"caf\xE9.tbl"},
                  2,
                  "tbl2pdb: error: the database name comes from the file name \"caf\\xE9.tbl\", which is not valid "
                  "UTF-8: \"\\xE9\"; give one with --name\n" +
                      kTryHelp,
                  "tbl2pdb: エラー: データベース名の元になるファイル名「caf\\xE9.tbl」は UTF-8 として不正です: "
                  "「\\xE9」。--name で指定してください\n" +
                      kTryHelpJa},
        ErrorCase{"file_name_outside_code_page_932",
                  {"snow☃.tbl"},
                  2,
                  "tbl2pdb: error: the database name comes from the file name \"snow☃.tbl\", which has a character "
                  "that code page 932 cannot hold: \"☃\"; give one with --name\n" +
                      kTryHelp,
                  "tbl2pdb: エラー: データベース名の元になるファイル名「snow☃.tbl」には、コードページ 932 "
                  "で表せない文字「☃」があります。--name で指定してください\n" +
                      kTryHelpJa},
        ErrorCase{"output_is_source",
                  {"-o", "./friends.tbl", "friends.tbl"},
                  1,
                  "tbl2pdb: error: the output file \"./friends.tbl\" is the source list itself; choose another "
                  "output file\n",
                  "tbl2pdb: エラー: "
                  "出力ファイル「./friends.tbl」は変換元ファイルそのものです。別の出力ファイルを指定してください\n"},
        // Found before the list is read: it does not exist.
        ErrorCase{"name_outside_code_page_932",
                  {"-n", "Ann🎂", "nope.tbl"},
                  2,
                  "tbl2pdb: error: the database name \"Ann🎂\" has a character that code page 932 cannot hold: "
                  "\"🎂\"\n" +
                      kTryHelp,
                  "tbl2pdb: エラー: データベース名「Ann🎂」には、コードページ 932 で表せない文字「🎂」があります\n" +
                      kTryHelpJa},
        ErrorCase{"name_not_utf8",
                  {"-n",
                   "ab\xFF"
                   "cd",
                   "nope.tbl"},
                  2,
                  "tbl2pdb: error: the database name \"ab\\xFFcd\" is not valid UTF-8: \"\\xFF\"\n" + kTryHelp,
                  "tbl2pdb: エラー: データベース名「ab\\xFFcd」は UTF-8 として不正です: 「\\xFF」\n" + kTryHelpJa},
        ErrorCase{"empty_name",
                  {"-n", "", "nope.tbl"},
                  2,
                  "tbl2pdb: error: the database name is empty\n" + kTryHelp,
                  "tbl2pdb: エラー: データベース名が空です\n" + kTryHelpJa},
        ErrorCase{"list_with_output",
                  {"--list", "-o", "zz.pdb", "friends.tbl"},
                  2,
                  "tbl2pdb: error: --output does nothing with --list\n" + kTryHelp,
                  "tbl2pdb: エラー: --output は --list と同時に指定しても効果がありません\n" + kTryHelpJa},
        ErrorCase{"list_with_name",
                  {"--list", "--name=x", "friends.tbl"},
                  2,
                  "tbl2pdb: error: --name does nothing with --list\n" + kTryHelp,
                  "tbl2pdb: エラー: --name は --list と同時に指定しても効果がありません\n" + kTryHelpJa},
        ErrorCase{"list_with_verbose",
                  {"-v", "--list", "friends.tbl"},
                  2,
                  "tbl2pdb: error: --verbose does nothing with --list\n" + kTryHelp,
                  "tbl2pdb: エラー: --verbose は --list と同時に指定しても効果がありません\n" + kTryHelpJa},
        ErrorCase{
            "empty_name_from_file_name",
            {".tbl"},
            2,
            "tbl2pdb: error: the file name \".tbl\" gives an empty database name; give one with --name\n" + kTryHelp,
            "tbl2pdb: エラー: ファイル名「.tbl」から作るとデータベース名が空になります。--name で指定してください\n" +
                kTryHelpJa},
        ErrorCase{"empty_output",
                  {"-o", "", "friends.tbl"},
                  2,
                  "tbl2pdb: error: the output file's name is empty\n" + kTryHelp,
                  "tbl2pdb: エラー: 出力ファイルの名前が空です\n" + kTryHelpJa},
        ErrorCase{"empty_output_after_equals",
                  {"--output=", "friends.tbl"},
                  2,
                  "tbl2pdb: error: the output file's name is empty\n" + kTryHelp,
                  "tbl2pdb: エラー: 出力ファイルの名前が空です\n" + kTryHelpJa},
        ErrorCase{"empty_source",
                  {""},
                  2,
                  "tbl2pdb: error: the source list's name is empty\n" + kTryHelp,
                  "tbl2pdb: エラー: 変換元ファイルの名前が空です\n" + kTryHelpJa},
        ErrorCase{"standard_input_without_name",
                  {"-o", "x.pdb", "-"},
                  2,
                  "tbl2pdb: error: standard input has no file name; give the database name with --name\n" + kTryHelp,
                  "tbl2pdb: エラー: 標準入力にはファイル名がないため、データベース名を --name で指定してください\n" +
                      kTryHelpJa},
        ErrorCase{"standard_input_without_output",
                  {"-n", "x", "-"},
                  2,
                  "tbl2pdb: error: standard input has no file name; give the output file with --output\n" + kTryHelp,
                  "tbl2pdb: エラー: 標準入力にはファイル名がないため、出力ファイルを --output で指定してください\n" +
                      kTryHelpJa},
        ErrorCase{"terminal_controls_in_an_option_are_escaped",
                  {"-\x1b[2J", "friends.tbl"},
                  2,
                  "tbl2pdb: error: unknown option -\\x1B[2J\n" + kTryHelp,
                  "tbl2pdb: エラー: 不明なオプション「-\\x1B[2J」です\n" + kTryHelpJa},
        ErrorCase{"terminal_controls_in_a_path_are_escaped",
                  {"-n", "x", "a\x1b]0;PWNED\x07\xff.tbl"},
                  1,
                  "tbl2pdb: error: cannot open the source list \"a\\x1B]0;PWNED\\x07\\xFF.tbl\": No such file or "
                  "directory\n",
                  "tbl2pdb: エラー: 変換元ファイル「a\\x1B]0;PWNED\\x07\\xFF.tbl」を開けません: "
                  "そのようなファイルやディレクトリはありません\n"},
        ErrorCase{"disk_full",
                  {"-o", "/dev/full", "friends.tbl"},
                  1,
                  "tbl2pdb: error: cannot write the output file \"/dev/full\": No space left on device\n",
                  "tbl2pdb: エラー: 出力ファイル「/dev/full」に書き込めません: デバイスに空き領域がありません\n"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.label); });

TEST_F(Tbl2PdbTest, FileSizeLimitFailsTheRunAndKeepsThePreviousOutput) {
  std::string list;
  for (int i = 0; i < 500; ++i) list += "1975/08/25 xx SOMEONE\r\n";
  WriteFile(dir / "big.tbl", list);
  WriteFile(dir / "big.pdb", "previous");
  // SIGXFSZ not ignored: the write fails all the same, and the run ends as a failure.
  const CliResult run = Tbl2Pdb({"big.tbl"}, {.shellPrefix = "ulimit -f 8"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tbl2pdb: error: cannot write the output file \"big.pdb\": File too large\n");
  EXPECT_EQ(ReadFile(dir / "big.pdb"), "previous");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"big.pdb", "big.tbl"}));
}

// Memory that runs out in a run is said in the user's language, and nothing
// is left. A list of 16 MiB or more is read in blocks of 1 MiB, which an
// address space of 5 MB cannot take while the program itself still starts.
TEST_F(Tbl2PdbTest, RunningOutOfMemoryIsSaidInTheUsersLanguageAndLeavesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit a small address space";
#endif
  const std::string limit = "ulimit -v 5000";
  if (Tbl2Pdb({"--version"}, {.shellPrefix = limit}).exitCode != 0) {
    GTEST_SKIP() << "this build does not start in an address space of 5 MB";
  }
  WriteFile(dir / "big.tbl", "1975/08/25 xx TARO\n#" + std::string(std::size_t{17} << 20, 'c') + "\n");
  for (const auto& [runLocale, said] : {std::pair{"C.UTF-8", "tbl2pdb: error: not enough memory\n"},
                                        std::pair{"ja_JP.UTF-8", "tbl2pdb: エラー: メモリが足りません\n"}}) {
    locale = runLocale;
    const CliResult run = Tbl2Pdb({"big.tbl"}, {.shellPrefix = limit});
    EXPECT_EQ(run.exitCode, 1) << locale;
    EXPECT_EQ(run.err, said) << locale;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.tbl"}) << locale;
  }
}

// On a file system mounted read-only the reason is the mount's, not the
// file's mode: the system's own words, in the user's language.
TEST_F(Tbl2PdbTest, ReadOnlyMountIsSaidAsTheSystemSaysIt) {
  if (test::RunProgram({"unshare", "--mount", "true"}, dir.path()).exitCode != 0) {
    GTEST_SKIP() << "a mount namespace needs CAP_SYS_ADMIN";
  }
  CopyFixture("friends.tbl");
  fs::create_directory(dir / "ro");
  const struct {
    std::string output;
    std::string locale;
    std::string err;
  } cases[] = {
      {"ro/out.pdb", "C.UTF-8",
       "tbl2pdb: error: cannot replace the output file \"ro/out.pdb\": Read-only file system\n"},
      {"ro/out.pdb", "ja_JP.UTF-8",
       "tbl2pdb: エラー: 出力ファイル「ro/out.pdb」を置き換えられません: 読み込み専用ファイルシステムです\n"},
      {"ro/new.pdb", "C.UTF-8",
       "tbl2pdb: error: cannot create the output file \"ro/new.pdb\": Read-only file system\n"},
  };
  const std::string script = R"sh(
    mount -t tmpfs tmpfs ro && printf previous >ro/out.pdb && mount -o remount,ro ro || exit 99
    "$0" -o "$1" friends.tbl
    status=$?
    cat ro/out.pdb && ls ro
    exit $status)sh";
  for (const auto& c : cases) {
    const CliResult run = test::RunInLocale(
        c.locale, "unshare",
        {"--mount", "--propagation", "private", "/bin/bash", "-c", script, KORVEL_TBL2PDB, c.output}, dir.path());
    EXPECT_EQ(run.exitCode, 1) << c.output;
    EXPECT_EQ(run.err, c.err) << c.output;
    EXPECT_EQ(run.out, "previousout.pdb\n") << c.output;
  }
}

// Stands for the database of friends.tbl in an expected file content.
const std::string kFriendsPdb = "<friends.birthday.pdb>";

// A run beside friends.tbl and an older out.pdb ("previous"), after `launch`
// has arranged the rest: its exit status, its exact message, the files
// afterwards and the folder's listing.
struct FileCase {
  const char* label;
  Launch launch;
  std::vector<std::string> args;
  int exitCode;
  std::string err;
  std::vector<std::pair<std::string, std::string>> contents;  // file -> bytes, or kFriendsPdb
  std::vector<std::string> names;                             // the folder's listing afterwards
  std::string out = "";                                       // standard output, or kFriendsPdb
  std::string check = "";                                     // a command run in the folder afterwards, as root
  std::string checked = "";                                   // what it prints
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.label; }

std::string Expected(const std::string& content) {
  return content == kFriendsPdb ? ReadDataFile("friends.birthday.pdb") : content;
}

class Tbl2PdbFiles : public Tbl2PdbTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  void RunAndCheck() {
    const FileCase& c = GetParam();
    if ((c.launch.unprivileged || c.launch.shellPrefix.find("chown") != std::string::npos) &&
        !test::CanActAsAnotherUser()) {
      GTEST_SKIP() << "another user's files, or a run as nobody, need the tests to run as root";
    }
    CopyFixture("friends.tbl");
    WriteFile(dir / "out.pdb", "previous");
    const CliResult run = Tbl2Pdb(c.args, c.launch);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(SameBytes(c.launch.earlierOut.value_or("") + Expected(c.out), run.out));
    for (const auto& [name, content] : c.contents)
      EXPECT_TRUE(SameBytes(Expected(content), ReadFile(dir / name))) << name;
    EXPECT_EQ(dir.Names(), c.names);
    if (!c.check.empty()) {
      EXPECT_EQ(test::RunProgram({"/bin/bash", "-c", c.check}, dir.path()).out, c.checked);
    }
  }
};

TEST_P(Tbl2PdbFiles, WriteWholeOrLeaveTheFolderAsItWas) { RunAndCheck(); }

const std::vector<std::string> kUntouched = {"friends.tbl", "out.pdb"};

INSTANTIATE_TEST_SUITE_P(
    OutputKinds, Tbl2PdbFiles,
    ::testing::Values(
        FileCase{"replaces_a_plain_file",
                 {},
                 {"-o", "out.pdb", "friends.tbl"},
                 0,
                 "",
                 {{"out.pdb", kFriendsPdb}},
                 kUntouched},
        FileCase{"link_chain_across_folders",
                 {.shellPrefix = "mkdir sub && printf old >real.pdb && ln -s ../real.pdb sub/link && "
                                 "ln -sf sub/link out.pdb"},
                 {"-o", "out.pdb", "friends.tbl"},
                 0,
                 "",
                 {{"real.pdb", kFriendsPdb}, {"out.pdb", kFriendsPdb}},
                 {"friends.tbl", "out.pdb", "real.pdb", "sub"}},
        FileCase{"dangling_link_creates_its_target",
                 {.shellPrefix = "ln -sf new.pdb out.pdb"},
                 {"-o", "out.pdb", "friends.tbl"},
                 0,
                 "",
                 {{"new.pdb", kFriendsPdb}},
                 {"friends.tbl", "new.pdb", "out.pdb"}},
        FileCase{"link_loop",
                 {.shellPrefix = "rm out.pdb && ln -s out.pdb loop.pdb && ln -s loop.pdb out.pdb"},
                 {"-o", "out.pdb", "friends.tbl"},
                 1,
                 "tbl2pdb: error: cannot create the output file \"out.pdb\": Too many levels of symbolic links\n",
                 {},
                 {"friends.tbl", "loop.pdb", "out.pdb"}},
        FileCase{"read_only",
                 {.shellPrefix = "chown nobody out.pdb && chmod 0444 out.pdb", .unprivileged = true},
                 {"-o", "out.pdb", "friends.tbl"},
                 1,
                 "tbl2pdb: error: the output file \"out.pdb\" is read-only\n",
                 {{"out.pdb", "previous"}},
                 kUntouched},
        FileCase{"access_list_and_attributes_kept",
                 {.shellPrefix = "chown nobody out.pdb && chmod 0640 out.pdb && setfacl -m u:daemon:rw out.pdb && "
                                 "python3 -c 'import os; os.setxattr(\"out.pdb\", \"user.note\", b\"kept\")'",
                  .unprivileged = true},
                 {"-o", "out.pdb", "friends.tbl"},
                 0,
                 "",
                 {{"out.pdb", kFriendsPdb}},
                 kUntouched,
                 "",
                 "stat -c '%A %U' out.pdb && getfacl -cp out.pdb && "
                 "python3 -c 'import os; print(os.getxattr(\"out.pdb\", \"user.note\"))'",
                 "-rw-rw---- nobody\nuser::rw-\nuser:daemon:rw-\ngroup::r--\nmask::rw-\nother::---\n\nb'kept'\n"},
        // The folder would give every new file an entry for daemon; the old file had none.
        FileCase{"access_list_of_the_folder_not_taken",
                 {.shellPrefix = "setfacl -d -m u:daemon:rw . && chown nobody out.pdb && chmod 0600 out.pdb",
                  .unprivileged = true},
                 {"-o", "out.pdb", "friends.tbl"},
                 0,
                 "",
                 {{"out.pdb", kFriendsPdb}},
                 kUntouched,
                 "",
                 "stat -c '%A %U' out.pdb && getfacl -cp out.pdb",
                 "-rw------- nobody\nuser::rw-\ngroup::---\nother::---\n\n"},
        FileCase{"another_owners_access_list_kept",
                 {.shellPrefix = "chown nobody:nogroup out.pdb && chmod 0600 out.pdb && setfacl -m g:daemon:r out.pdb"},
                 {"-o", "out.pdb", "friends.tbl"},
                 0,
                 "",
                 {{"out.pdb", kFriendsPdb}},
                 kUntouched,
                 "",
                 "stat -c '%A %U %G' out.pdb && getfacl -cp out.pdb",
                 "-rw-r----- nobody nogroup\nuser::rw-\ngroup::---\ngroup:daemon:r--\nmask::r--\nother::---\n\n"},
        // Here the two spellings are two files.
        FileCase{"source_in_another_case_is_another_file",
                 {.shellPrefix = "printf other >FRIENDS.TBL"},
                 {"-n", "friends", "-o", "FRIENDS.TBL", "friends.tbl"},
                 0,
                 "",
                 {{"FRIENDS.TBL", kFriendsPdb}, {"friends.tbl", ReadDataFile("friends.tbl")}},
                 {"FRIENDS.TBL", "friends.tbl", "out.pdb"}},
        FileCase{"hard_link_keeps_the_old_content",
                 {.shellPrefix = "ln out.pdb other.pdb"},
                 {"-o", "out.pdb", "friends.tbl"},
                 0,
                 "tbl2pdb: warning: the output file \"out.pdb\" has 2 names; the others keep the old content\n",
                 {{"out.pdb", kFriendsPdb}, {"other.pdb", "previous"}},
                 {"friends.tbl", "other.pdb", "out.pdb"}},
        // Nothing existed to replace.
        FileCase{
            "new_name_too_long",
            {},
            {"-o", std::string(300, 'x'), "friends.tbl"},
            1,
            "tbl2pdb: error: cannot create the output file \"" + std::string(300, 'x') + "\": File name too long\n",
            {{"out.pdb", "previous"}},
            kUntouched},
        FileCase{"folder_not_writable",
                 {.shellPrefix = "mkdir locked && printf previous >locked/out.pdb && chown nobody locked/out.pdb && "
                                 "chmod 0555 locked",
                  .unprivileged = true},
                 {"-o", "locked/out.pdb", "friends.tbl"},
                 1,
                 "tbl2pdb: error: cannot create a temporary file in the folder \"locked\" for the output file "
                 "\"locked/out.pdb\": Permission denied\n",
                 {{"locked/out.pdb", "previous"}},
                 {"friends.tbl", "locked", "out.pdb"}},
        FileCase{"standard_output_opened_for_appending",
                 {.earlierOut = "earlier "},
                 {"-o", "/dev/stdout", "friends.tbl"},
                 0,
                 "",
                 {{"out.pdb", "previous"}},
                 kUntouched,
                 kFriendsPdb},
        FileCase{"dash_is_standard_output",
                 {},
                 {"-o", "-", "friends.tbl"},
                 0,
                 "",
                 {{"out.pdb", "previous"}},
                 kUntouched,
                 kFriendsPdb},
        FileCase{"descriptor_opened_for_appending",
                 {.shellPrefix = "printf 'log: ' >log.txt && exec 3>>log.txt"},
                 {"-o", "/dev/fd/3", "friends.tbl"},
                 0,
                 "",
                 {{"log.txt", "log: " + ReadDataFile("friends.birthday.pdb")}},
                 {"friends.tbl", "log.txt", "out.pdb"}},
        // Descriptor 4 is the program's own spool of standard input.
        FileCase{
            "descriptor_not_open_at_start",
            {.shellPrefix = "exec < <(cat friends.tbl)"},
            {"-v", "-n", "friends", "-o", "/dev/fd/4", "-"},
            1,
            MonthWarning("-") + "tbl2pdb: error: the output file \"/dev/fd/4\" names a descriptor that is not open\n",
            {{"out.pdb", "previous"}},
            kUntouched},
        FileCase{"link_to_a_descriptor_not_open_at_start",
                 {.shellPrefix = "ln -s /proc/self/fd/9 fd.pdb && exec 9<&-"},
                 {"-o", "fd.pdb", "friends.tbl"},
                 1,
                 "tbl2pdb: error: the output file \"fd.pdb\" names a descriptor that is not open\n",
                 {{"out.pdb", "previous"}},
                 {"fd.pdb", "friends.tbl", "out.pdb"}},
        FileCase{"proc_descriptor_opened_for_appending",
                 {.shellPrefix = "printf 'log: ' >log.txt && exec 3>>log.txt"},
                 {"-o", "/proc/self/fd/3", "friends.tbl"},
                 0,
                 "",
                 {{"log.txt", "log: " + ReadDataFile("friends.birthday.pdb")}},
                 {"friends.tbl", "log.txt", "out.pdb"}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    SourceKinds, Tbl2PdbFiles,
    ::testing::Values(
        FileCase{"fifo",
                 {.shellPrefix = "mkfifo list.fifo && { cat friends.tbl >list.fifo & }"},
                 {"-n", "friends", "-o", "out.pdb", "list.fifo"},
                 0,
                 "",
                 {{"out.pdb", kFriendsPdb}},
                 {"friends.tbl", "list.fifo", "out.pdb"}},
        FileCase{"pipe",
                 {.shellPrefix = "exec 4< <(cat friends.tbl)"},
                 {"-n", "friends", "-o", "out.pdb", "/dev/fd/4"},
                 0,
                 "",
                 {{"out.pdb", kFriendsPdb}},
                 kUntouched},
        FileCase{"standard_input_from_a_pipe",
                 {.shellPrefix = "exec < <(cat friends.tbl)"},
                 {"-n", "friends", "-o", "out.pdb", "-"},
                 0,
                 "",
                 {{"out.pdb", kFriendsPdb}},
                 kUntouched},
        FileCase{"standard_input_from_a_file",
                 {.shellPrefix = "exec <friends.tbl"},
                 {"-n", "friends", "-o", "out.pdb", "-"},
                 0,
                 "",
                 {{"out.pdb", kFriendsPdb}},
                 kUntouched},
        FileCase{"standard_input_that_is_the_output",
                 {.shellPrefix = "ln friends.tbl same.tbl && exec <same.tbl"},
                 {"-n", "friends", "-o", "friends.tbl", "-"},
                 1,
                 "tbl2pdb: error: the output file \"friends.tbl\" is the source list itself; choose another output "
                 "file\n",
                 {{"friends.tbl", ReadDataFile("friends.tbl")}, {"out.pdb", "previous"}},
                 {"friends.tbl", "out.pdb", "same.tbl"}},
        // Cleaning up after killed runs never takes the file that a run reads.
        FileCase{"source_named_as_the_outputs_hidden_file",
                 {.shellPrefix = "mv friends.tbl " + platform::HiddenName("out.pdb", 0)},
                 {"-n", "friends", "-o", "out.pdb", platform::HiddenName("out.pdb", 0)},
                 0,
                 "",
                 {{platform::HiddenName("out.pdb", 0), ReadDataFile("friends.tbl")}, {"out.pdb", kFriendsPdb}},
                 {platform::HiddenName("out.pdb", 0), "out.pdb"}},
        FileCase{"standard_input_named_as_the_outputs_hidden_file",
                 {.shellPrefix = "mv friends.tbl " + platform::HiddenName("out.pdb", 0) + " && exec <" +
                                 platform::HiddenName("out.pdb", 0)},
                 {"-n", "friends", "-o", "out.pdb", "-"},
                 0,
                 "",
                 {{platform::HiddenName("out.pdb", 0), ReadDataFile("friends.tbl")}, {"out.pdb", kFriendsPdb}},
                 {platform::HiddenName("out.pdb", 0), "out.pdb"}},
        // A UTF-8 list is turned into code page 932 in a spool, made in TMPDIR.
        FileCase{
            "utf8_source_named_as_the_spools_hidden_file",
            {.shellPrefix =
                 "export TMPDIR=. && rm friends.tbl && printf '1975/08/25 xx \\xe5\\xa4\\xaa\\xe9\\x83\\x8e\\n' >" +
                 platform::HiddenName("spool", 0)},
            {"-n", "friends", "-o", "out.pdb", platform::HiddenName("spool", 0)},
            0,
            "",
            {{platform::HiddenName("spool", 0), "1975/08/25 xx 太郎\n"}},
            {platform::HiddenName("spool", 0), "out.pdb"}},
        FileCase{"descriptor_not_open_at_start",
                 {.shellPrefix = "exec 9<&-"},
                 {"-n", "friends", "-o", "out.pdb", "/dev/fd/9"},
                 1,
                 "tbl2pdb: error: the source list \"/dev/fd/9\" names a descriptor that is not open\n",
                 {{"out.pdb", "previous"}},
                 kUntouched},
        FileCase{"link_to_a_descriptor_not_open_at_start",
                 {.shellPrefix = "ln -s /dev/fd/9 fd.tbl && exec 9<&-"},
                 {"-n", "friends", "-o", "out.pdb", "fd.tbl"},
                 1,
                 "tbl2pdb: error: the source list \"fd.tbl\" names a descriptor that is not open\n",
                 {{"out.pdb", "previous"}},
                 {"fd.tbl", "friends.tbl", "out.pdb"}},
        FileCase{"spool_folder_is_a_file",
                 {.shellPrefix = "export TMPDIR=friends.tbl && exec < <(cat friends.tbl)"},
                 {"-n", "friends", "-o", "out.pdb", "-"},
                 1,
                 "tbl2pdb: error: cannot create a temporary file in the folder \"friends.tbl\" to keep a copy of the "
                 "source list \"-\": Not a directory\n",
                 {{"out.pdb", "previous"}},
                 kUntouched},
        FileCase{"spool_folder_missing",
                 {.shellPrefix = "export TMPDIR=gone && exec < <(cat friends.tbl)"},
                 {"-n", "friends", "-o", "out.pdb", "-"},
                 1,
                 "tbl2pdb: error: cannot create a temporary file in the folder \"gone\" to keep a copy of the source "
                 "list \"-\": No such file or directory\n",
                 {{"out.pdb", "previous"}},
                 kUntouched},
        FileCase{
            "spool_folder_not_writable",
            {.shellPrefix = "mkdir locked && chmod 0555 locked && export TMPDIR=locked && exec < <(cat friends.tbl)",
             .unprivileged = true},
            {"-n", "friends", "-o", "out.pdb", "-"},
            1,
            "tbl2pdb: error: cannot create a temporary file in the folder \"locked\" to keep a copy of the source "
            "list \"-\": Permission denied\n",
            {{"out.pdb", "previous"}},
            {"friends.tbl", "locked", "out.pdb"}},
        // An empty TMPDIR is /tmp; TMP, TEMP and TEMPDIR are not this system's.
        FileCase{"spool_folder_empty_is_tmp",
                 {.shellPrefix = "export TMPDIR= TMP=gone TEMP=gone TEMPDIR=gone && exec < <(cat friends.tbl)"},
                 {"-n", "friends", "-o", "out.pdb", "-"},
                 0,
                 "",
                 {{"out.pdb", kFriendsPdb}},
                 kUntouched},
        FileCase{"endless_records_stop_past_the_limit",
                 {.shellPrefix = "exec < <(yes '1975/08/25 xx TARO')"},
                 {"-n", "friends", "-o", "out.pdb", "-"},
                 1,
                 "tbl2pdb: error: the source list \"-\" has more than 65535 record lines, the most a database holds\n",
                 {{"out.pdb", "previous"}},
                 kUntouched},
        // A gigabyte of zero bytes: no record line, so only the spool's bound stops it.
        FileCase{"endless_bytes_stop_at_the_spool_bound",
                 {.shellPrefix = "exec </dev/zero"},
                 {"-n", "friends", "-o", "out.pdb", "-"},
                 1,
                 "tbl2pdb: error: the source list \"-\" is larger than 1 GiB, the most that is taken from a pipe\n",
                 {{"out.pdb", "previous"}},
                 kUntouched},
        FileCase{"device",
                 {},
                 {"-o", "out.pdb", "/dev/zero"},
                 1,
                 "tbl2pdb: error: the source list \"/dev/zero\" is not a regular file\n",
                 {{"out.pdb", "previous"}},
                 kUntouched},
        FileCase{"socket",
                 {.shellPrefix = "python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"list.sock\")'"},
                 {"-n", "friends", "-o", "out.pdb", "list.sock"},
                 1,
                 "tbl2pdb: error: the source list \"list.sock\" is not a regular file\n",
                 {{"out.pdb", "previous"}},
                 {"friends.tbl", "list.sock", "out.pdb"}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.label); });

// On FAT, where lists travel to the handheld (a USB stick, an SD card), two
// spellings of a name that differ in case are one file, which FUSE numbers
// as two: the run that would write over what it reads is refused all the same.
struct FoldingCase {
  const char* label;
  const char* program;
  std::vector<std::string> args;
  std::string shellPrefix;
  int exitCode;
  std::string err;
  std::string japaneseErr;
  std::vector<std::string> names;  // in the FAT folder afterwards
};

void PrintTo(const FoldingCase& c, std::ostream* os) { *os << c.label; }

bool IsMountPoint(const fs::path& folder) {
  struct stat inside {};
  struct stat parent {};
  return stat(folder.c_str(), &inside) == 0 && stat(folder.parent_path().c_str(), &parent) == 0 &&
         inside.st_dev != parent.st_dev;
}

// The line of a mount's messages that says it was refused for lack of rights.
std::optional<std::string> LackOfRights(const std::string& err) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Permission denied") != std::string::npos ||
        line.find("Operation not permitted") != std::string::npos)
      return line;
  }
  return std::nullopt;
}

class Tbl2PdbOnFat : public Tbl2PdbTest, public ::testing::WithParamInterface<FoldingCase> {
 protected:
  void SetUp() override {
    if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no /dev/fuse here, so no FAT image can be mounted through FUSE";
    const CliResult mounted = test::RunProgram(
        {"/bin/bash", "-c", "truncate -s 8M fat.img && mkfs.fat fat.img && mkdir fat && fusefat -o rw+ fat.img fat"},
        dir.path());
    ASSERT_EQ(mounted.exitCode, 0) << mounted.err;
    // fusefat says all went well even where the mount was refused, and leaves the bare folder.
    mounted_ = IsMountPoint(dir / "fat");
    if (const auto refusal = LackOfRights(mounted.err); !mounted_ && geteuid() != 0 && refusal) {
      GTEST_SKIP() << "mounting a FAT image through FUSE needs rights that this user lacks (root has them): "
                   << *refusal;
    }
    ASSERT_TRUE(mounted_) << "the FAT image was not mounted: " << mounted.err;
    fs::create_directory(dir / "fat/sub");
  }
  void TearDown() override {
    if (mounted_) test::RunProgram({"fusermount", "-u", "fat"}, dir.path());
  }

 private:
  bool mounted_ = false;
};

TEST_P(Tbl2PdbOnFat, OneFileUnderTwoSpellingsIsRefused) {
  const FoldingCase& c = GetParam();
  for (const auto& [runLocale, err] : {std::pair{"C.UTF-8", c.err}, std::pair{"ja_JP.UTF-8", c.japaneseErr}}) {
    locale = runLocale;
    // Written, not copied: this FUSE file system copies nothing in the kernel.
    WriteFile(dir / "fat/list.tbl", ReadDataFile("friends.tbl"));
    WriteFile(dir / "fat/sub/list.tbl", ReadDataFile("friends.tbl"));
    WriteFile(dir / "fat/db.pdb", ReadDataFile("friends.birthday.pdb"));
    const CliResult run = test::RunInLocale(locale, c.program, c.args, dir.path(), {.shellPrefix = c.shellPrefix});
    EXPECT_EQ(run.exitCode, c.exitCode) << locale;
    EXPECT_EQ(run.err, err) << locale;
    EXPECT_TRUE(SameBytes(ReadDataFile("friends.tbl"), ReadFile(dir / "fat/list.tbl"))) << locale;
    EXPECT_TRUE(SameBytes(ReadDataFile("friends.tbl"), ReadFile(dir / "fat/sub/list.tbl"))) << locale;
    EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(dir / "fat/db.pdb"))) << locale;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "fat")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << locale;
  }
}

const std::string kIsTheSource = "\" is the source list itself; choose another output file\n";
const std::string kIsTheSourceJa = "」は変換元ファイルそのものです。別の出力ファイルを指定してください\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Tbl2PdbOnFat,
    ::testing::Values(
        FoldingCase{"output_in_capitals",
                    KORVEL_TBL2PDB,
                    {"-o", "fat/LIST.TBL", "fat/list.tbl"},
                    "true",
                    1,
                    "tbl2pdb: error: the output file \"fat/LIST.TBL" + kIsTheSource,
                    "tbl2pdb: エラー: 出力ファイル「fat/LIST.TBL" + kIsTheSourceJa,
                    {"db.pdb", "list.tbl", "sub"}},
        FoldingCase{"folder_in_capitals",
                    KORVEL_TBL2PDB,
                    {"-o", "fat/SUB/list.tbl", "fat/sub/list.tbl"},
                    "true",
                    1,
                    "tbl2pdb: error: the output file \"fat/SUB/list.tbl" + kIsTheSource,
                    "tbl2pdb: エラー: 出力ファイル「fat/SUB/list.tbl" + kIsTheSourceJa,
                    {"db.pdb", "list.tbl", "sub"}},
        FoldingCase{"standard_input_in_another_case",
                    KORVEL_TBL2PDB,
                    {"-n", "x", "-o", "fat/List.Tbl", "-"},
                    "exec <fat/list.tbl",
                    1,
                    "tbl2pdb: error: the output file \"fat/List.Tbl" + kIsTheSource,
                    "tbl2pdb: エラー: 出力ファイル「fat/List.Tbl" + kIsTheSourceJa,
                    {"db.pdb", "list.tbl", "sub"}},
        FoldingCase{"database_in_capitals",
                    KORVEL_PDB2TBL,
                    {"-o", "fat/DB.PDB", "fat/db.pdb"},
                    "true",
                    1,
                    "pdb2tbl: error: the output file \"fat/DB.PDB\" is the database itself; choose another output "
                    "file\n",
                    "pdb2tbl: エラー: 出力ファイル「fat/DB.PDB」はデータベースそのものです。別の出力ファイルを指定して"
                    "ください\n",
                    {"db.pdb", "list.tbl", "sub"}},
        FoldingCase{"another_file_in_capitals_is_written",
                    KORVEL_TBL2PDB,
                    {"-o", "fat/LIST.PDB", "fat/list.tbl"},
                    "true",
                    0,
                    "",
                    "",
                    {"LIST.PDB", "db.pdb", "list.tbl", "sub"}}),
    [](const ::testing::TestParamInfo<FoldingCase>& info) { return std::string(info.param.label); });

// Standard output appended to the list that is standard input: neither "-" names
// a file, yet both are that list.
TEST_F(Tbl2PdbTest, StandardOutputThatIsStandardInputIsRefused) {
  CopyFixture("friends.tbl");
  const CliResult run = test::RunProgram(
      {"/bin/bash", "-c", "exec \"$0\" -n x -o - - <friends.tbl >>friends.tbl", KORVEL_TBL2PDB}, dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tbl2pdb: error: the output file \"-\" is the source list itself; choose another output file\n");
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.tbl"), ReadFile(dir / "friends.tbl")));
  const CliResult named =
      test::RunProgram({"/bin/bash", "-c", "exec \"$0\" -o - friends.tbl >>friends.tbl", KORVEL_TBL2PDB}, dir.path());
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.tbl"), ReadFile(dir / "friends.tbl")));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"friends.tbl"});
}

TEST_F(Tbl2PdbTest, ReplacingAnotherUsersFileKeepsItsOwnerAndModeWithoutSetuid) {
  if (!test::CanActAsAnotherUser()) GTEST_SKIP() << "another user's file needs the tests to run as root";
  CopyFixture("friends.tbl");
  WriteFile(dir / "out.pdb", "previous");
  const CliResult run =
      Tbl2Pdb({"friends.tbl", "-o", "out.pdb"}, {.shellPrefix = "chown nobody:nogroup out.pdb && chmod 4755 out.pdb"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  struct stat status {};
  ASSERT_EQ(::stat((dir / "out.pdb").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534U);
  EXPECT_EQ(status.st_gid, 65534U);
  EXPECT_EQ(status.st_mode & 07777, 0755U);
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(dir / "out.pdb")));
}

// A pseudo-terminal, as a terminal window gives a program.
class PseudoTerminal {
 public:
  PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) name_ = ::ptsname(master_);
  }
  ~PseudoTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& name() const { return name_; }
  // What reached the terminal so far.
  std::string Shown() const {
    std::string shown;
    char buffer[4096];
    for (ssize_t got; (got = ::read(master_, buffer, sizeof buffer)) > 0;)
      shown.append(buffer, static_cast<std::size_t>(got));
    return shown;
  }

 private:
  int master_;
  std::string name_;
};

// A database is binary: on a terminal it would only garble the screen.
TEST_F(Tbl2PdbTest, RefusesToWriteTheDatabaseToATerminal) {
  const PseudoTerminal terminal;
  ASSERT_FALSE(terminal.name().empty()) << "no pseudo-terminal";
  CopyFixture("friends.tbl");
  for (const std::string& output : {"-"s, "/dev/stdout"s, terminal.name()}) {
    // Standard output goes to the terminal; standard error is captured.
    const CliResult run =
        test::RunProgram({"env", "LC_ALL=C.UTF-8", "bash", "-c", "exec \"$0\" \"$@\" >" + terminal.name(),
                          KORVEL_TBL2PDB, "-v", "-o", output, "friends.tbl"},
                         dir.path());
    EXPECT_EQ(run.exitCode, 1) << output;
    EXPECT_EQ(run.err, MonthWarning("friends.tbl") + "tbl2pdb: error: will not write the database to a terminal (\"" +
                           output + "\"); give an output file with -o FILE\n");
    EXPECT_EQ(terminal.Shown(), "") << output;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"friends.tbl"}) << output;
  }
}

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

TEST_F(Tbl2PdbTest, ListShowsControlBytesEscapedAndTextsUpToAZeroByte) {
  WriteFile(dir / "odd.tbl", "1975/08/25 xx \x1b]0;PWNED\x07\n2000/01/01 xx AB\0CD\n1999/01/01 xx \x7f\n"s);
  const CliResult run = Tbl2Pdb({"--list", "odd.tbl"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1975/08/25 \\x1B]0;PWNED\\x07\n2000/01/01 AB\n1999/01/01 \\x7F\n");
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
}  // namespace korvel
