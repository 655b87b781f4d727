// tbl2pdb end to end, what it reads: lists that are not what they seem, calendars,
// CSV exports, and dates the handheld would show wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/tbl2pdb_fixture.h"
#include "tests/support/test_files.h"

namespace korvel::test {
namespace {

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

}  // namespace
}  // namespace korvel::test
