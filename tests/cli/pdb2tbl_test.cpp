// pdb2tbl end to end: the real executable, its exit codes, messages and files.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/display_width.h"
#include "tests/support/open_watch.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::ProgramResult;
using test::ReadDataFile;
using test::ReadFile;
using test::SameBytes;
using test::WriteFile;

const std::string kBirthdayList =
    "# Korvel birthday database \"friends\"\n"
    "1975/08/25 xx TARO\n"
    "1980/01/02 xx \x89\xD4\x8Eq\n"
    "\?\?\?\?/12/03 xx \x93\x63\x92\x86\n"
    "2001/04/01 xx 123456789\n"
    "1999/13/00 xx TAB\n"
    "1965/02/03 xx n\x97\xA7\x8BL\x94O\n"
    "2010/10/10 xx\n"
    "1234/05/06 xx LAST\n";

class Pdb2TblTest : public ::testing::Test {
 protected:
  ProgramResult Run(const char* program, const std::vector<std::string>& args, const test::Launch& launch = {}) {
    return test::RunInLocale(locale, program, args, dir.path(), launch);
  }
  ProgramResult Pdb2Tbl(const std::vector<std::string>& args, const test::Launch& launch = {}) {
    return Run(KORVEL_PDB2TBL, args, launch);
  }

  void CopyFixture(const std::string& kind, const std::string& name) {
    fs::copy_file(test::DataPath("friends." + kind + ".pdb"), dir / name);
  }
  // The birthday fixture with its first record's text "TARO" made "TA O".
  void WriteDatabaseWithASpace(const std::string& name) {
    std::string pdb = ReadDataFile("friends.birthday.pdb");
    pdb[142 + 16 + 2] = ' ';
    WriteFile(dir / name, pdb);
  }

  test::TempDir dir;
  // The locale the programs run under: English messages unless a test asks otherwise.
  std::string locale = "C.UTF-8";
};

TEST_F(Pdb2TblTest, WritesTheListToStandardOutput) {
  CopyFixture("birthday", "friends.pdb");
  const ProgramResult run = Pdb2Tbl({"friends.pdb"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(SameBytes(kBirthdayList, run.out));
  EXPECT_TRUE(SameBytes(kBirthdayList, Pdb2Tbl({"-o", "-", "friends.pdb"}).out));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"friends.pdb"});
}

// Several databases, as a shell's wildcard gives them: each list in turn on
// standard output (each begins with its own line), a failure leaving the
// others to be read, the status the worst; --info under each one's name.
TEST_F(Pdb2TblTest, SeveralDatabasesAreEachReadInTurn) {
  CopyFixture("birthday", "a.pdb");
  CopyFixture("birthday", "c.pdb");
  WriteFile(dir / "b.pdb", ReadDataFile("friends.birthday.pdb").substr(0, 40));
  const ProgramResult run = Pdb2Tbl({"a.pdb", "b.pdb", "c.pdb"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(SameBytes(kBirthdayList + kBirthdayList, run.out));
  EXPECT_EQ(run.err,
            "pdb2tbl: error: the database \"b.pdb\" ends at offset 40, inside the 78-byte header of a Palm "
            "database\n");

  const ProgramResult info = Pdb2Tbl({"--info", "a.pdb", "c.pdb"});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  const std::string lines = Pdb2Tbl({"--info", "a.pdb"}).out;
  EXPECT_EQ(info.out, "a.pdb:\n" + lines + "\nc.pdb:\n" + lines);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.pdb", "b.pdb", "c.pdb"}));
}

// The promise of the list: tbl2pdb with the same kind and name gives the same database.
TEST_F(Pdb2TblTest, ListFromOutputConvertsBackIntoTheSameDatabase) {
  for (const std::string kind : {"birthday", "anniversary"}) {
    SCOPED_TRACE(kind);
    CopyFixture(kind, kind + ".pdb");
    const ProgramResult run = Pdb2Tbl({"--output=" + kind + ".tbl", kind + ".pdb"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    ASSERT_EQ(Run(KORVEL_TBL2PDB, {"-k", kind, "-n", "friends", "-o", "again.pdb", kind + ".tbl"}).exitCode, 0);
    EXPECT_TRUE(SameBytes(ReadDataFile("friends." + kind + ".pdb"), ReadFile(dir / "again.pdb")));
  }
}

TEST_F(Pdb2TblTest, InfoPrintsTheHeader) {
  CopyFixture("anniversary", "friends.pdb");
  const ProgramResult run = Pdb2Tbl({"--info", "friends.pdb"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "name:        \"friends\"\n"
            "type:        AnvD (anniversaries)\n"
            "creator:     Korv\n"
            "attributes:  0x0000\n"
            "version:     0\n"
            "created:     0 (not set)\n"
            "modified:    0 (not set)\n"
            "backed up:   0 (not set)\n"
            "records:     8\n"
            "file size:   296 bytes\n"
            "as tbl2pdb writes it: yes\n");
}

TEST_F(Pdb2TblTest, InfoOfABackupSaysHowItDiffers) {
  std::string pdb = ReadDataFile("friends.birthday.pdb");
  pdb.replace(0, 8, "\x97\x46\x92\x42\x1B\x80\0\0"s);  // code page 932, a control byte, an undecodable byte
  pdb.replace(32, 2, "\x00\x08"s);                     // the backup attribute
  pdb.replace(40, 4, "\xE1\xB7\xB1\x00"s);             // 2024-01-01 00:00:00
  pdb[78 + 4] = 0x40;                                  // a record's dirty attribute
  WriteFile(dir / "backup.pdb", pdb);
  const ProgramResult run = Pdb2Tbl({"--info", "backup.pdb"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "name:        \"友達\\x1B\\x80\"\n"
            "type:        BthD (birthdays)\n"
            "creator:     Korv\n"
            "attributes:  0x0008\n"
            "version:     0\n"
            "created:     0 (not set)\n"
            "modified:    3786912000 (2024-01-01 00:00:00)\n"
            "backed up:   0 (not set)\n"
            "records:     8\n"
            "file size:   313 bytes\n"
            "as tbl2pdb writes it: no\n"
            "  - attributes, version, modification number or unique ID seed are set\n"
            "  - dates are set\n"
            "  - records have attributes set\n");
  locale = "ja_JP.UTF-8";
  EXPECT_EQ(Pdb2Tbl({"--info", "backup.pdb"}).out,
            "名前:              「友達\\x1B\\x80」\n"
            "タイプ:            BthD (誕生日)\n"
            "クリエーター:      Korv\n"
            "属性:              0x0008\n"
            "バージョン:        0\n"
            "作成日時:          0 (未設定)\n"
            "更新日時:          3786912000 (2024-01-01 00:00:00)\n"
            "バックアップ日時:  0 (未設定)\n"
            "レコード数:        8\n"
            "ファイルサイズ:    313 バイト\n"
            "tbl2pdb の出力と同一: いいえ\n"
            "  - 属性、バージョン、変更番号またはユニーク ID シードが設定されています\n"
            "  - 日付が設定されています\n"
            "  - レコードに属性が設定されています\n");
}

TEST_F(Pdb2TblTest, RecordThatNoLineCarriesStopsTheRunUnlessForced) {
  WriteDatabaseWithASpace("friends.pdb");
  const std::string why = "record 0 (offset 142) fits no line: its text holds a space (byte 2), which would end it";

  ProgramResult run = Pdb2Tbl({"-o", "friends.tbl", "friends.pdb"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "pdb2tbl: error: " + why +
                         "\npdb2tbl: error: 1 of 8 records fit no line, so nothing was written; --force writes the "
                         "others\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"friends.pdb"});

  run = Pdb2Tbl({"--force", "friends.pdb"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "pdb2tbl: warning: " + why + "; left out\n");
  std::string expected = kBirthdayList;
  expected.erase(expected.find("1975/08/25 xx TARO\n"), 19);
  EXPECT_TRUE(SameBytes(expected, run.out));

  const std::string japaneseWhy = "テキストの先頭から 2 バイトの位置に空白があり、そこで切れます";
  locale = "ja_JP.UTF-8";
  EXPECT_EQ(Pdb2Tbl({"-o", "friends.tbl", "friends.pdb"}).err,
            "pdb2tbl: エラー: レコード 0 (オフセット 142) はリストの 1 行として書き出せません: " + japaneseWhy +
                "\npdb2tbl: エラー: 8 件中 1 件のレコードをリストの行として書き出せないため、何も書き込んでいません。"
                "--force を付けると残りのレコードを書き込みます\n");
  EXPECT_EQ(Pdb2Tbl({"--force", "friends.pdb"}).err,
            "pdb2tbl: 警告: レコード 0 (オフセット 142) はリストの 1 行として書き出せないため、省きました: " +
                japaneseWhy + "\n");
}

TEST_F(Pdb2TblTest, WhenNoRecordFitsALineItSaysThatForceWouldWriteNoneEither) {
  // One record, "TARO" made "TA O": header, one entry, then the record's 16 fixed bytes.
  WriteFile(dir / "one.tbl", "1975/08/25 xx TARO\n");
  ASSERT_EQ(Run(KORVEL_TBL2PDB, {"-o", "one.pdb", "one.tbl"}).exitCode, 0);
  std::string pdb = ReadFile(dir / "one.pdb");
  pdb[78 + 8 + 16 + 2] = ' ';
  WriteFile(dir / "one.pdb", pdb);

  ProgramResult run = Pdb2Tbl({"-o", "one.txt", "one.pdb"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "pdb2tbl: error: record 0 (offset 86) fits no line: its text holds a space (byte 2), which would end it\n"
            "pdb2tbl: error: the 1 record fits no line, so nothing was written; --force would write no record "
            "either\n");
  locale = "ja_JP.UTF-8";
  run = Pdb2Tbl({"-o", "one.txt", "one.pdb"});
  EXPECT_EQ(run.err.substr(run.err.rfind("pdb2tbl: ")),
            "pdb2tbl: エラー: レコード 1 件のうち、リストの行として書き出せるものが 1 件もないため、何も書き込んで"
            "いません。--force を付けても書き込めるレコードはありません\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"one.pdb", "one.tbl"}));
}

// --to says what is written; without it, the output's extension, in any case:
// .ics, .vcf and .csv, else a list.
TEST_F(Pdb2TblTest, ExportsWhatToOrTheOutputsNameSays) {
  CopyFixture("birthday", "friends.pdb");
  const std::string leftOut =
      "pdb2tbl: warning: record 4 (offset 231) makes no entry of a calendar or address book: its date 1999/13/00 is "
      "no day of the calendar; left out\n";
  for (const auto& [format, name] :
       {std::pair{"icalendar", "a.ics"}, std::pair{"vcard", "b.VCF"}, std::pair{"csv", "c.Csv"}}) {
    const ProgramResult shown = Pdb2Tbl({"--force", "--to", format, "friends.pdb"});
    EXPECT_EQ(shown.exitCode, 0) << format;
    EXPECT_EQ(shown.err, leftOut) << format;
    EXPECT_NE(shown.out.find("TARO"), std::string::npos) << format;
    const ProgramResult written = Pdb2Tbl({"--force", "-o", name, "friends.pdb"});
    EXPECT_EQ(written.err, leftOut) << format;
    EXPECT_TRUE(SameBytes(shown.out, ReadFile(dir / name))) << format;
  }
  ASSERT_EQ(Pdb2Tbl({"--to", "list", "-o", "list.ics", "friends.pdb"}).exitCode, 0);
  EXPECT_TRUE(SameBytes(kBirthdayList, ReadFile(dir / "list.ics")));
}

TEST_F(Pdb2TblTest, DashReadsStandardInputThatIsNotTheOutput) {
  CopyFixture("birthday", "friends.pdb");
  ProgramResult run = Pdb2Tbl({"-"}, {.shellPrefix = "exec <friends.pdb"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(SameBytes(kBirthdayList, run.out));
  run = Pdb2Tbl({"-o", "friends.pdb", "-"}, {.shellPrefix = "exec <friends.pdb"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "pdb2tbl: error: the output file \"friends.pdb\" is the database itself; choose another output file\n");
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(dir / "friends.pdb")));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"friends.pdb"});
}

// Standard output that appends to the database, and descriptor names for
// descriptors that were not open when the program started: refused before
// anything is written, the database byte for byte as it was.
TEST_F(Pdb2TblTest, StreamsThatAreTheDatabaseAndDescriptorsNotOpenAreRefused) {
  CopyFixture("birthday", "friends.pdb");
  const std::string isTheDatabase =
      "pdb2tbl: error: the output file \"-\" is the database itself; choose another output file\n";
  const struct {
    const char* label;
    std::string script;
    std::string err;
    std::vector<std::string> names;
  } cases[] = {
      {"output appends to standard input",
       "exec \"$0\" -o - - <friends.pdb >>friends.pdb",
       isTheDatabase,
       {"friends.pdb"}},
      {"output appends to the database", "exec \"$0\" friends.pdb >>friends.pdb", isTheDatabase, {"friends.pdb"}},
      {"database descriptor closed",
       "exec 9<&- && exec \"$0\" /dev/fd/9",
       "pdb2tbl: error: the database \"/dev/fd/9\" names a descriptor that is not open\n",
       {"friends.pdb"}},
      {"link to a closed descriptor",
       "ln -s /proc/self/fd/9 fd.pdb && exec 9<&- && exec \"$0\" fd.pdb",
       "pdb2tbl: error: the database \"fd.pdb\" names a descriptor that is not open\n",
       {"fd.pdb", "friends.pdb"}},
      {"output descriptor closed",
       "exec 9<&- && exec \"$0\" -o /dev/fd/9 friends.pdb",
       "pdb2tbl: error: the output file \"/dev/fd/9\" names a descriptor that is not open\n",
       {"friends.pdb"}},
  };
  for (const auto& c : cases) {
    const ProgramResult run = test::RunProgram({"/bin/bash", "-c", c.script, KORVEL_PDB2TBL}, dir.path());
    EXPECT_EQ(run.exitCode, 1) << c.label;
    EXPECT_EQ(run.err, c.err) << c.label;
    EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(dir / "friends.pdb"))) << c.label;
    EXPECT_EQ(dir.Names(), c.names) << c.label;
    fs::remove(dir / "fd.pdb");
  }
}

// A database whose list is larger than one write: into a file, the list is
// drafted as the database is read, and into a stream it is written by a second
// reading. Both give the same list, in either encoding.
class Pdb2TblLargeTest : public Pdb2TblTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 20000; ++i) lines += "1975/08/25 xx \x93\x63NAME" + std::to_string(i) + "\n";
    WriteFile(dir / "big.tbl", lines);
    ASSERT_EQ(Run(KORVEL_TBL2PDB, {"-n", "big", "-o", "big.pdb", "big.tbl"}).exitCode, 0);
    fs::remove(dir / "big.tbl");
  }
  std::string lines;
};

TEST_F(Pdb2TblLargeTest, FileAndStreamGetTheSameList) {
  const std::string list = "# Korvel birthday database \"big\"\n" + lines;
  for (const std::string encoding : {"cp932", "utf-8"}) {
    SCOPED_TRACE(encoding);
    const ProgramResult toFile = Pdb2Tbl({"-e", encoding, "-o", "back.tbl", "big.pdb"});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    const ProgramResult toStream = Pdb2Tbl({"-e", encoding, "big.pdb"});
    ASSERT_EQ(toStream.exitCode, 0) << toStream.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "back.tbl"), toStream.out));
    if (encoding == "cp932") {
      EXPECT_TRUE(SameBytes(list, toStream.out));
    }
    ASSERT_EQ(Run(KORVEL_TBL2PDB, {"-n", "big", "-o", "again.pdb", "back.tbl"}).exitCode, 0);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "big.pdb"), ReadFile(dir / "again.pdb")));
    fs::remove(dir / "back.tbl");
    fs::remove(dir / "again.pdb");
  }
}

// Another program writes the database in place while it is read: another
// database of the same layout with other texts, just before the reading's
// second read of the file, or just before its second reading. A run gives the
// list of one database whole, or refuses; never a list that mixes both. Into
// a file (one reading and a look at the file's stamp, nothing written) and
// into a stream (two readings, the error after what the second wrote).
TEST_F(Pdb2TblLargeTest, DatabaseRewrittenWhileReadIsRefused) {
  std::string otherLines = lines;
  for (std::size_t at = otherLines.find("NAME"); at != std::string::npos; at = otherLines.find("NAME", at))
    otherLines.replace(at, 4, "EMAN");
  WriteFile(dir / "other.tbl", otherLines);
  ASSERT_EQ(Run(KORVEL_TBL2PDB, {"-n", "big", "-o", "other.pdb", "other.tbl"}).exitCode, 0);
  const std::string original = ReadFile(dir / "big.pdb");
  const std::string other = ReadFile(dir / "other.pdb");
  ASSERT_EQ(original.size(), other.size());
  const std::string refusal = "pdb2tbl: error: the database \"big.pdb\" changed while being read\n";
  // A reading of this database takes ten reads of the file; its records
  // begin in the fourth.
  const struct {
    const char* label;
    bool toFile;
    std::size_t rewriteAtEvent;  // the open is event 0, each read of the file one more
  } cases[] = {
      {"into a file, during its reading", true, 6},
      {"into a stream, during the first reading", false, 6},
      {"into a stream, between its readings", false, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(dir / "big.pdb", original);
    const test::OpenWatch watch(
        dir / "big.pdb",
        [&](std::size_t event, int file, pid_t) {
          if (event != c.rewriteAtEvent) return;
          EXPECT_EQ(::pwrite(file, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
        },
        test::OpenWatch::Watched::OpensAndReads);
    if (!watch.available()) GTEST_SKIP() << "fanotify needs CAP_SYS_ADMIN";
    const ProgramResult run =
        Pdb2Tbl(c.toFile ? std::vector<std::string>{"-o", "back.tbl", "big.pdb"} : std::vector<std::string>{"big.pdb"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, refusal);
    // A stream has what the second reading wrote before the change was found.
    if (c.toFile) {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"big.pdb", "other.pdb", "other.tbl"}));
  }
}

// A fault at the database's end is found after much of its list was drafted:
// it is what the run reports, whatever the output, and no file is left; an
// output that could not be made is not reported before it, and a FIFO is not
// opened for it.
TEST_F(Pdb2TblLargeTest, AFaultAtTheEndIsReportedBeforeTheOutputAndLeavesNoFile) {
  std::string pdb = ReadFile(dir / "big.pdb");
  std::string spaced = pdb;
  pdb.back() = 'x';                 // the last record's text has no zero
  spaced[spaced.size() - 3] = ' ';  // the last record's text holds a space
  WriteFile(dir / "damaged.pdb", pdb);
  WriteFile(dir / "spaced.pdb", spaced);
  fs::remove(dir / "big.pdb");
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string damaged = "pdb2tbl: error: the database \"damaged.pdb\" is damaged at offset " +
                              std::to_string(pdb.size() - 12) +
                              ": the text of record 19999 has no zero byte before the record ends at offset " +
                              std::to_string(pdb.size()) + "\n";
  const std::string spacedWhy = "pdb2tbl: error: record 19999 (offset " + std::to_string(spaced.size() - 28) +
                                ") fits no line: its text holds a space (byte 9), which would end it\n"
                                "pdb2tbl: error: 1 of 20000 records fit no line, so nothing was written; --force "
                                "writes the others\n";
  const struct {
    const char* label;
    std::string script;
    std::string err;
  } cases[] = {
      {"damaged, into a file", "exec \"$0\" -o back.tbl damaged.pdb", damaged},
      {"damaged, into standard output", "exec \"$0\" damaged.pdb", damaged},
      {"damaged, into a FIFO", "mkfifo fifo && trap 'rm fifo' EXIT && timeout 20 \"$0\" -o fifo damaged.pdb", damaged},
      {"a record no line carries, into a file", "exec \"$0\" -o back.tbl spaced.pdb", spacedWhy},
  };
  for (const auto& c : cases) {
    const ProgramResult run = test::RunProgram({"/bin/bash", "-c", c.script, KORVEL_PDB2TBL}, dir.path());
    EXPECT_EQ(run.exitCode, 1) << c.label;
    EXPECT_EQ(run.err, c.err) << c.label;
    EXPECT_EQ(run.out, "") << c.label;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"damaged.pdb", "locked", "spaced.pdb"})) << c.label;
  }
  const ProgramResult locked = Pdb2Tbl({"-o", "locked/back.tbl", "damaged.pdb"}, {.unprivileged = true});
  EXPECT_EQ(locked.exitCode, 1);
  EXPECT_EQ(locked.err, damaged);
  EXPECT_TRUE(fs::is_empty(dir / "locked"));
}

TEST_F(Pdb2TblTest, ReplacingAFileWithOtherNamesSaysTheyKeepTheOldContent) {
  CopyFixture("birthday", "friends.pdb");
  WriteFile(dir / "friends.tbl", "previous");
  const ProgramResult run = Pdb2Tbl({"-o", "friends.tbl", "friends.pdb"}, {.shellPrefix = "ln friends.tbl other.tbl"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err,
            "pdb2tbl: warning: the output file \"friends.tbl\" has 2 names; the others keep the old content\n");
  EXPECT_TRUE(SameBytes(kBirthdayList, ReadFile(dir / "friends.tbl")));
  EXPECT_EQ(ReadFile(dir / "other.tbl"), "previous");
}

TEST_F(Pdb2TblTest, VersionAndHelp) {
  EXPECT_EQ(Pdb2Tbl({"--version"}).out, "pdb2tbl " KORVEL_VERSION "\n");
  const ProgramResult help = Pdb2Tbl({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: pdb2tbl [--info] [-o|--output PATH] [--to list|icalendar|vcard|csv]\n", 0), 0U)
      << help.out;
}

TEST(DisplayWidthTest, WideCharactersTakeTwoColumns) {
  EXPECT_EQ(test::DisplayColumns("使い方: tbl2pdb"), 15U);
  EXPECT_EQ(test::DisplayColumns("「.pdb」、ＡＢ ｱ é"), 18U);
}

// Both programs' help, in both languages, fits a terminal of 80 columns.
TEST_F(Pdb2TblTest, HelpOfBothProgramsFitsEightyColumns) {
  for (const char* program : {KORVEL_TBL2PDB, KORVEL_PDB2TBL}) {
    for (const char* language : {"C.UTF-8", "ja_JP.UTF-8"}) {
      SCOPED_TRACE(std::string(program) + " " + language);
      locale = language;
      const ProgramResult help = Run(program, {"--help"});
      EXPECT_GT(help.out.size(), 200U);
      EXPECT_EQ(test::LinesWiderThan(help.out, 80), std::vector<std::string>{});
    }
  }
}

TEST_F(Pdb2TblTest, UnreadableDatabaseAndUnwritableFolderAreReported) {
  if (!test::CanActAsAnotherUser()) GTEST_SKIP() << "the owner may read and write these; the test runs them as nobody";
  CopyFixture("birthday", "friends.pdb");
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  ProgramResult run = Pdb2Tbl({"-o", "locked/friends.tbl", "friends.pdb"}, {.unprivileged = true});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "pdb2tbl: error: cannot create a temporary file in the folder \"locked\" for the output file "
            "\"locked/friends.tbl\": Permission denied\n");
  EXPECT_TRUE(fs::is_empty(dir / "locked"));

  fs::permissions(dir / "friends.pdb", fs::perms::owner_write);
  run = Pdb2Tbl({"friends.pdb"}, {.unprivileged = true});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "pdb2tbl: error: cannot open the database \"friends.pdb\": Permission denied\n");
}

const std::string kTryHelp = "Try 'pdb2tbl --help' for more information.\n";

// Every text of the user's that a message repeats reaches the terminal escaped.
TEST_F(Pdb2TblTest, EveryTextOfTheUsersIsShownEscaped) {
  WriteFile(dir / "s\x1b[2J.pdb", ReadDataFile("friends.birthday.pdb").substr(0, 300));
  CopyFixture("birthday", "friends.pdb");
  EXPECT_EQ(Pdb2Tbl({"s\x1b[2J.pdb"}).err,
            "pdb2tbl: error: the database \"s\\x1B[2J.pdb\" is damaged at offset 292: record 7 is 8 bytes long; a "
            "record takes at least 17\n");
  EXPECT_EQ(Pdb2Tbl({"-o", "no\a/x.tbl", "friends.pdb"}).err,
            "pdb2tbl: error: cannot create the output file \"no\\x07/x.tbl\": No such file or directory\n");
  EXPECT_EQ(Pdb2Tbl({"--\x1b"}).err, "pdb2tbl: error: unknown option --\\x1B\n" + kTryHelp);
}

// Standard output on a full disk: every write of it is reported.
TEST_F(Pdb2TblTest, OutputThatCannotBeWrittenIsReported) {
  CopyFixture("birthday", "friends.pdb");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"--info", "friends.pdb"}}) {
    std::vector<std::string> command = {"/bin/bash", "-c", "exec \"$0\" \"$@\" >/dev/full", KORVEL_PDB2TBL};
    command.insert(command.end(), args.begin(), args.end());
    const ProgramResult run = test::RunProgram(command, dir.path());
    EXPECT_EQ(run.exitCode, 1) << args[0];
    EXPECT_EQ(run.err, "pdb2tbl: error: cannot write to standard output: No space left on device\n") << args[0];
  }
  const ProgramResult list =
      test::RunProgram({"/bin/bash", "-c", "exec \"$0\" friends.pdb >/dev/full", KORVEL_PDB2TBL}, dir.path());
  EXPECT_EQ(list.exitCode, 1);
  EXPECT_EQ(list.err, "pdb2tbl: error: cannot write the output file \"-\": No space left on device\n");
}

// A standard stream closed when the program starts is no file of its own:
// the database that it opens first does not take its place.
TEST_F(Pdb2TblTest, StandardStreamClosedAtStartFailsAsClosed) {
  CopyFixture("birthday", "friends.pdb");
  const struct {
    std::string redirection;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {">&-", {"friends.pdb"}, "pdb2tbl: error: cannot write the output file \"-\": Bad file descriptor\n"},
      {">&-", {"--version"}, "pdb2tbl: error: cannot write to standard output: Bad file descriptor\n"},
      {"<&-", {"-o", "back.tbl", "-"}, "pdb2tbl: error: cannot read the database \"-\": Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> command = {"/bin/bash", "-c", "exec \"$0\" \"$@\" " + c.redirection, KORVEL_PDB2TBL};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const ProgramResult run = test::RunProgram(command, dir.path());
    EXPECT_EQ(run.exitCode, 1) << c.redirection;
    EXPECT_EQ(run.err, c.err) << c.redirection;
    EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(dir / "friends.pdb")));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"friends.pdb"});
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

class Pdb2TblErrors : public Pdb2TblTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(Pdb2TblErrors, ExitWithTheCodeAndMessageInTheUsersLanguageAndWriteNothing) {
  CopyFixture("birthday", "friends.pdb");
  WriteFile(dir / "short.pdb", ReadDataFile("friends.birthday.pdb").substr(0, 300));
  for (const auto& [runLocale, err] :
       {std::pair{"C.UTF-8", GetParam().err}, std::pair{"ja_JP.UTF-8", GetParam().japaneseErr}}) {
    locale = runLocale;
    const ProgramResult run = Pdb2Tbl(GetParam().args);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << locale;
    EXPECT_EQ(run.err, err) << locale;
    EXPECT_EQ(run.out, "") << locale;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"friends.pdb", "short.pdb"})) << locale;
    EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(dir / "friends.pdb")));
  }
}

const std::string kTryHelpJa = "詳しくは「pdb2tbl --help」を実行してください\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Pdb2TblErrors,
    ::testing::Values(
        ErrorCase{"no_database",
                  {},
                  2,
                  "pdb2tbl: error: no database given\n" + kTryHelp,
                  "pdb2tbl: エラー: データベースが指定されていません\n" + kTryHelpJa},
        ErrorCase{"output_for_two_databases",
                  {"-o", "x.tbl", "friends.pdb", "short.pdb"},
                  2,
                  "pdb2tbl: error: --output names the output of one database; 2 were given, and each goes to its "
                  "own\n" +
                      kTryHelp,
                  "pdb2tbl: エラー: --output は 1 つのデータベースにしか指定できません。2 "
                  "個指定されており、それぞれ既定の出力に書き出されます\n" +
                      kTryHelpJa},
        ErrorCase{"unknown_option",
                  {"-k", "friends.pdb"},
                  2,
                  "pdb2tbl: error: unknown option -k\n" + kTryHelp,
                  "pdb2tbl: エラー: 不明なオプション「-k」です\n" + kTryHelpJa},
        ErrorCase{"missing_value",
                  {"friends.pdb", "-o"},
                  2,
                  "pdb2tbl: error: option -o needs a value\n" + kTryHelp,
                  "pdb2tbl: エラー: オプション「-o」には値が必要です\n" + kTryHelpJa},
        ErrorCase{"info_with_output",
                  {"--info", "-o", "x.tbl", "friends.pdb"},
                  2,
                  "pdb2tbl: error: --info prints to standard output; it takes no --output\n" + kTryHelp,
                  "pdb2tbl: エラー: --info は標準出力に表示するため、--output は指定できません\n" + kTryHelpJa},
        ErrorCase{"info_with_force",
                  {"--info", "--force", "friends.pdb"},
                  2,
                  "pdb2tbl: error: --force does nothing with --info\n" + kTryHelp,
                  "pdb2tbl: エラー: --force は --info と同時に指定しても効果がありません\n" + kTryHelpJa},
        ErrorCase{"info_with_encoding",
                  {"--info", "--encoding=utf-8", "friends.pdb"},
                  2,
                  "pdb2tbl: error: --encoding does nothing with --info\n" + kTryHelp,
                  "pdb2tbl: エラー: --encoding は --info と同時に指定しても効果がありません\n" + kTryHelpJa},
        ErrorCase{"unknown_export_format",
                  {"--to", "ical", "friends.pdb"},
                  2,
                  "pdb2tbl: error: unknown output format \"ical\" (use list, icalendar, vcard or csv)\n" + kTryHelp,
                  "pdb2tbl: エラー: 出力形式「ical」は使えません (list、icalendar、vcard または csv)\n" + kTryHelpJa},
        ErrorCase{"encoding_with_an_export",
                  {"--to", "vcard", "-e", "utf-8", "friends.pdb"},
                  2,
                  "pdb2tbl: error: --encoding does nothing with --to\n" + kTryHelp,
                  "pdb2tbl: エラー: --encoding は --to と同時に指定しても効果がありません\n" + kTryHelpJa},
        ErrorCase{
            "encoding_with_an_export_by_name",
            {"-e", "cp932", "-o", "friends.CSV", "friends.pdb"},
            2,
            "pdb2tbl: error: --encoding does nothing with --output friends.CSV\n" + kTryHelp,
            "pdb2tbl: エラー: --encoding は --output friends.CSV と同時に指定しても効果がありません\n" + kTryHelpJa},
        ErrorCase{"info_with_to",
                  {"--info", "--to", "csv", "friends.pdb"},
                  2,
                  "pdb2tbl: error: --to does nothing with --info\n" + kTryHelp,
                  "pdb2tbl: エラー: --to は --info と同時に指定しても効果がありません\n" + kTryHelpJa},
        ErrorCase{"record_that_makes_no_entry",
                  {"-o", "friends.ics", "friends.pdb"},
                  1,
                  "pdb2tbl: error: record 4 (offset 231) makes no entry of a calendar or address book: its date "
                  "1999/13/00 is no day of the calendar\n"
                  "pdb2tbl: error: 1 of 8 records make no entry, so nothing was written; --force writes the others\n",
                  "pdb2tbl: エラー: レコード 4 (オフセット 231) は予定や連絡先として書き出せません: 日付 1999/13/00 "
                  "は暦にない日です\n"
                  "pdb2tbl: エラー: 8 件中 1 件のレコードを予定や連絡先として書き出せないため、何も書き込んでいません。"
                  "--force を付けると残りのレコードを書き込みます\n"},
        ErrorCase{"empty_output",
                  {"-o", "", "friends.pdb"},
                  2,
                  "pdb2tbl: error: the output file's name is empty\n" + kTryHelp,
                  "pdb2tbl: エラー: 出力ファイルの名前が空です\n" + kTryHelpJa},
        ErrorCase{"empty_database",
                  {""},
                  2,
                  "pdb2tbl: error: the database file's name is empty\n" + kTryHelp,
                  "pdb2tbl: エラー: データベースファイルの名前が空です\n" + kTryHelpJa},
        ErrorCase{
            "missing_database",
            {"nope.pdb"},
            1,
            "pdb2tbl: error: cannot open the database \"nope.pdb\": No such file or directory\n",
            "pdb2tbl: エラー: データベース「nope.pdb」を開けません: そのようなファイルやディレクトリはありません\n"},
        ErrorCase{
            "damaged_database",
            {"-o", "short.tbl", "short.pdb"},
            1,
            "pdb2tbl: error: the database \"short.pdb\" is damaged at offset 292: record 7 is 8 bytes long; "
            "a record takes at least 17\n",
            "pdb2tbl: エラー: データベース「short.pdb」はオフセット 292 で壊れています: レコード 7 は 8 バイトしか"
            "ありません。レコードには少なくとも 17 バイト必要です\n"},
        ErrorCase{
            "damaged_database_info",
            {"--info", "short.pdb"},
            1,
            "pdb2tbl: error: the database \"short.pdb\" is damaged at offset 292: record 7 is 8 bytes long; "
            "a record takes at least 17\n",
            "pdb2tbl: エラー: データベース「short.pdb」はオフセット 292 で壊れています: レコード 7 は 8 バイトしか"
            "ありません。レコードには少なくとも 17 バイト必要です\n"},
        ErrorCase{"output_is_the_database",
                  {"-o", "./friends.pdb", "friends.pdb"},
                  1,
                  "pdb2tbl: error: the output file \"./friends.pdb\" is the database itself; choose another output "
                  "file\n",
                  "pdb2tbl: エラー: "
                  "出力ファイル「./friends.pdb」はデータベースそのものです。別の出力ファイルを指定してください\n"},
        ErrorCase{"disk_full",
                  {"-o", "/dev/full", "friends.pdb"},
                  1,
                  "pdb2tbl: error: cannot write the output file \"/dev/full\": No space left on device\n",
                  "pdb2tbl: エラー: 出力ファイル「/dev/full」に書き込めません: デバイスに空き領域がありません\n"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace korvel
