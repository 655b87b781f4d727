// tbl2pdb and pdb2tbl with lists in UTF-8 and UTF-16: the real programs,
// their options, messages and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;
using test::ReadFile;
using test::SameBytes;
using test::WriteFile;

// examples/friends.tbl's records, as an editor of today saves them.
const std::string kUtf8List =
    "# 友達の誕生日 (年/月/日 印 名前)\r\n"
    "1975/08/25 xx 太郎\r\n"
    "1980/01/02 xx 花子  # 大学の友人\r\n"
    "?\?\?\?/12/03 xx 田中\r\n"
    "1992/07/14 xx Emma\r\n";

std::string Utf16LittleEndian(const std::string& utf8) {
  // Enough for the BMP characters of these tests.
  std::string bytes = "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t c = lead;
    std::size_t length = 1;
    if (lead >= 0xE0) {
      c = ((lead & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
      length = 3;
    } else if (lead >= 0xC0) {
      c = ((lead & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      length = 2;
    }
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
    i += length;
  }
  return bytes;
}

const fs::path kExample = fs::path(KORVEL_SOURCE_DIR) / "examples" / "friends.tbl";

class EncodingCliTest : public ::testing::Test {
 protected:
  ProgramResult Run(const char* program, const std::vector<std::string>& args, const test::Launch& launch = {}) {
    return test::RunInLocale(locale, program, args, dir.path(), launch);
  }
  // The database of the Shift-JIS fixture under the name "friends".
  std::string Expected() {
    fs::copy_file(kExample, dir / "sjis.tbl", fs::copy_options::overwrite_existing);
    EXPECT_EQ(Run(KORVEL_TBL2PDB, {"-n", "friends", "-o", "expected.pdb", "sjis.tbl"}).exitCode, 0);
    return ReadFile(dir / "expected.pdb");
  }

  test::TempDir dir;
  std::string locale = "C.UTF-8";
};

TEST_F(EncodingCliTest, ReadsUtf8AndUtf16ListsFromFilesAndPipesAndSaysWhichEncoding) {
  fs::copy_file(kExample, dir / "friends.tbl");
  const std::string sjisListing = Run(KORVEL_TBL2PDB, {"--list", "friends.tbl"}).out;
  const std::string expected = Expected();
  struct Case {
    const char* name;
    std::string bytes;
    std::string shellPrefix;
    std::string said;
  };
  // Past the first reads, so that the spool takes its text in several blocks
  // of uneven length.
  std::string longList = kUtf8List;
  for (int i = 0; i < 3000; ++i) longList += "# 友達の誕生日と記念日\r\n";
  const Case cases[] = {
      {"UTF-8", kUtf8List, "", "read u.tbl as UTF-8\n"},
      {"long UTF-8", longList, "", "read u.tbl as UTF-8\n"},
      {"long UTF-8 from a pipe", longList, "exec < <(cat u.tbl)", "read - as UTF-8\n"},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + kUtf8List, "", "read u.tbl as UTF-8 with a byte-order mark\n"},
      {"UTF-16", Utf16LittleEndian(kUtf8List), "", "read u.tbl as UTF-16 little-endian\n"},
      {"UTF-8 from a pipe", kUtf8List, "exec < <(cat u.tbl)", "read - as UTF-8\n"},
      {"UTF-16 from a pipe", Utf16LittleEndian(kUtf8List), "exec < <(cat u.tbl)", "read - as UTF-16 little-endian\n"},
      // As iconv -t utf-16le writes it.
      {"UTF-16 without a mark", Utf16LittleEndian(kUtf8List).substr(2), "", "read u.tbl as UTF-16 little-endian\n"},
      {"UTF-16 without a mark from a pipe", Utf16LittleEndian(kUtf8List).substr(2), "exec < <(cat u.tbl)",
       "read - as UTF-16 little-endian\n"},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "u.tbl", c.bytes);
    const std::string source = c.shellPrefix.empty() ? "u.tbl" : "-";
    const ProgramResult run =
        Run(KORVEL_TBL2PDB, {"-v", "-n", "friends", "-o", "out.pdb", source}, {.shellPrefix = c.shellPrefix});
    EXPECT_EQ(run.exitCode, 0) << c.name << run.err;
    EXPECT_EQ(run.err, c.said + "wrote out.pdb: 4 records, database friends\n") << c.name;
    EXPECT_TRUE(SameBytes(expected, ReadFile(dir / "out.pdb"))) << c.name;
    const ProgramResult listed = Run(KORVEL_TBL2PDB, {"--list", source}, {.shellPrefix = c.shellPrefix});
    EXPECT_EQ(listed.out, sjisListing) << c.name;
  }
}

TEST_F(EncodingCliTest, EncodingOptionDecidesAndIsCheckedBeforeAnythingIsRead) {
  const std::string expected = Expected();
  WriteFile(dir / "u.tbl", Utf16LittleEndian(kUtf8List).substr(2));
  ProgramResult run = Run(KORVEL_TBL2PDB, {"--encoding=utf-16", "-n", "friends", "-o", "out.pdb", "u.tbl"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir / "out.pdb")));
  // Told code page 932, a UTF-8 list is bytes as they stand: its texts stay UTF-8.
  WriteFile(dir / "u.tbl", kUtf8List);
  EXPECT_EQ(Run(KORVEL_TBL2PDB, {"-e", "cp932", "--list", "u.tbl"}).out.substr(0, 25), "1975/08/25 螟ｪ驛\\x8E\n");
  run = Run(KORVEL_TBL2PDB, {"-e", "latin-1", "u.tbl"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "tbl2pdb: error: unknown encoding \"latin-1\" (use auto, cp932, utf-8 or utf-16)\n"
            "Try 'tbl2pdb --help' for more information.\n");
  EXPECT_FALSE(fs::exists(dir / "u.pdb"));
}

// Contacts and calendars whose bytes alone cannot tell their encoding: -e
// says it, and chooses no format; a name not in the told encoding is
// refused as such, and UTF-16 is for lists alone.
TEST_F(EncodingCliTest, EncodingOptionTellsWhatTheNamesOfContactsAndCalendarsAre) {
  // ﾃｽ in code page 932, C3 BD, is also UTF-8's ý.
  WriteFile(dir / "two.csv", "1975-08-25,\xC3\xBD\r\n1980-01-02,\x93\x63\x92\x86\r\n");
  fs::copy_file(test::DataPath("outlook.ja.csv"), dir / "address.txt");
  fs::copy_file(test::DataPath("contacts.vcf"), dir / "contacts.vcf");
  // 山田太郎 in code page 932, on a 2.1 card that names no CHARSET.
  WriteFile(dir / "phone.vcf",
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\x8E\x52\x93\x63;\x91\xBE\x98\x59\r\n"
            "BDAY:19750825\r\nEND:VCARD\r\n");
  // 表, whose second byte is "\": no escape.
  WriteFile(dir / "old.ics",
            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:19750825\r\n"
            "RRULE:FREQ=YEARLY\r\nSUMMARY:\x95\x5C\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  struct Case {
    std::vector<std::string> args;
    test::Launch launch;
    int exitCode;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"--list", "two.csv"},
       {},
       1,
       "",
       "tbl2pdb: error: the name \"ý\" at line 1 of \"two.csv\" holds \"ý\" (U+00FD), which code page 932 cannot "
       "hold\n"},
      {{"-e", "cp932", "--list", "two.csv"}, {}, 0, "1975/08/25 ﾃｽ\n1980/01/02 田中\n", ""},
      {{"-e", "cp932", "-k", "anniversary", "--list", "address.txt"}, {}, 0, "2001/06/10 山田花子\n", ""},
      {{"-e", "cp932", "--from", "csv", "-k", "anniversary", "--list", "-"},
       {.shellPrefix = "exec < address.txt"},
       0,
       "2001/06/10 山田花子\n",
       ""},
      {{"-e", "utf-8", "--list", "address.txt"},
       {},
       1,
       "",
       "tbl2pdb: error: line 2 of \"address.txt\": the name \"\\x89Ԏq \\x8ER\\x93c\" is not valid UTF-8, which "
       "--encoding utf-8 says it is\n"},
      {{"--list", "phone.vcf"},
       {},
       1,
       "",
       "tbl2pdb: error: the name of the card at line 1 of \"phone.vcf\" is not valid UTF-8: "
       "\"\\x91\\xBE\\x98Y \\x8ER\\x93c\"\n"},
      {{"-e", "cp932", "--list", "phone.vcf"}, {}, 0, "1975/08/25 山田太郎\n", ""},
      {{"-e", "cp932", "--list", "old.ics"}, {}, 0, "1975/08/25 表\n", ""},
      {{"-e", "cp932", "--list", "contacts.vcf"},
       {},
       1,
       "",
       "tbl2pdb: error: line 22 of \"contacts.vcf\": the name \"螻ｱ逕ｰ　闃ｱ蟄\\x90\" is not Shift-JIS (code page "
       "932), which --encoding cp932 says it is\n"},
      {{"-e", "utf-16", "two.csv"},
       {},
       1,
       "",
       "tbl2pdb: error: --encoding utf-16 is for lists: \"two.csv\" is a contacts or calendar file, whose text is "
       "UTF-8 or code page 932\n"},
  };
  for (const Case& c : cases) {
    std::string args;
    for (const std::string& arg : c.args) args += " " + arg;
    const ProgramResult run = Run(KORVEL_TBL2PDB, c.args, c.launch);
    EXPECT_EQ(run.exitCode, c.exitCode) << args;
    EXPECT_EQ(run.out, c.out) << args;
    EXPECT_EQ(run.err, c.err) << args;
  }
  EXPECT_FALSE(fs::exists(dir / "two.pdb"));
  locale = "ja_JP.UTF-8";
  EXPECT_EQ(Run(KORVEL_TBL2PDB, {"-e", "utf-8", "--list", "address.txt"}).err,
            "tbl2pdb: エラー: 「address.txt」の 2 行目: 名前「\\x89Ԏq \\x8ER\\x93c」は、--encoding utf-8 で指定された "
            "UTF-8 として正しくありません\n");
  EXPECT_EQ(
      Run(KORVEL_TBL2PDB, {"-e", "utf-16", "two.csv"}).err,
      "tbl2pdb: エラー: --encoding utf-16 はリストのための指定です: 「two.csv」は連絡先またはカレンダーのファイルで、"
      "文字コードは UTF-8 かコードページ 932 です\n");
}

TEST_F(EncodingCliTest, BrokenUtf8AfterAGoodFirstBlockIsRefusedWithAdviceInBothLanguages) {
  WriteFile(dir / "u.tbl", kUtf8List + "# " + std::string(70000, 'c') + "\n2000/01/01 xx \x93\x63\x92\x86\n");
  ProgramResult run = Run(KORVEL_TBL2PDB, {"u.tbl"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "tbl2pdb: error: the source list \"u.tbl\" began as UTF-8, but line 7 is not valid UTF-8: "
            "\"\\x93\\x63\\x92\\x86\"\n"
            "tbl2pdb: give the list's encoding with --encoding (cp932, utf-8 or utf-16)\n");
  locale = "ja_JP.UTF-8";
  run = Run(KORVEL_TBL2PDB, {"u.tbl"});
  EXPECT_EQ(run.err,
            "tbl2pdb: エラー: 変換元ファイル「u.tbl」は UTF-8 として始まりますが、7 行目は UTF-8 として不正です: "
            "「\\x93\\x63\\x92\\x86」\n"
            "tbl2pdb: リストの文字コードを --encoding で指定してください (cp932、utf-8、utf-16)\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"u.tbl"});
}

TEST_F(EncodingCliTest, ListWithoutRecordLinesConvertsWithAWarning) {
  WriteFile(dir / "empty.tbl", "\xEF\xBB\xBF# まだ誰もいない\r\n");
  ProgramResult run = Run(KORVEL_TBL2PDB, {"empty.tbl"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err,
            "tbl2pdb: warning: the source list \"empty.tbl\" has no record lines; the database holds no "
            "records\n");
  EXPECT_EQ(ReadFile(dir / "empty.pdb").size(), 78U);
  locale = "ja_JP.UTF-8";
  run = Run(KORVEL_TBL2PDB, {"empty.tbl"});
  EXPECT_EQ(
      run.err,
      "tbl2pdb: 警告: 変換元ファイル「empty.tbl」にはレコード行がありません。レコードのないデータベースになります\n");
}

TEST_F(EncodingCliTest, Pdb2tblWritesUtf8ThatTbl2pdbTurnsBackIntoTheSameDatabase) {
  const std::string expected = Expected();
  ProgramResult run = Run(KORVEL_PDB2TBL, {"-e", "utf-8", "expected.pdb"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "# Korvel birthday database \"friends\"\n"
            "1975/08/25 xx 太郎\n"
            "1980/01/02 xx 花子\n"
            "?\?\?\?/12/03 xx 田中\n"
            "1992/07/14 xx Emma\n");
  EXPECT_EQ(Run(KORVEL_PDB2TBL, {"--encoding=utf-8", "-o", "back.tbl", "expected.pdb"}).exitCode, 0);
  EXPECT_EQ(Run(KORVEL_TBL2PDB, {"-n", "friends", "-o", "back.pdb", "back.tbl"}).exitCode, 0);
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir / "back.pdb")));
  // The default stays byte for byte.
  EXPECT_EQ(Run(KORVEL_PDB2TBL, {"expected.pdb"}).out.find("\x91\xBE\x98\x59"), 51U);
}

// A sign that code page 932 holds twice (NEC's row 13 and JIS's) comes back
// from UTF-8 as the other one: that list is refused, and nothing is written.
TEST_F(EncodingCliTest, Pdb2tblRefusesUtf8WhereARecordWouldNotComeBackTheSame) {
  WriteFile(dir / "nec.tbl", "1975/08/25 xx \x87\x90\n");
  ASSERT_EQ(Run(KORVEL_TBL2PDB, {"-e", "cp932", "nec.tbl"}).exitCode, 0);
  const ProgramResult run = Run(KORVEL_PDB2TBL, {"-e", "utf-8", "-o", "back.tbl", "nec.pdb"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "pdb2tbl: error: record 0 (offset 86) is the line \"1975/08/25 xx ≒\", whose bytes do not come back the "
            "same from UTF-8; write the list in code page 932 (--encoding cp932)\n");
  EXPECT_FALSE(fs::exists(dir / "back.tbl"));
}

// pdb2tbl -e utf-8, then tbl2pdb with the kind and name of its first line,
// over the fuzz seeds: the database that the code page 932 list gives, and
// where tbl2pdb wrote the seed, the seed itself.
TEST_F(EncodingCliTest, Utf8ListComesBackAsTheSameDatabaseOverTheFuzzSeeds) {
  std::size_t seedsBack = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(KORVEL_SOURCE_DIR) / "tests/fuzz/corpus/pdb_reader")) {
    SCOPED_TRACE(entry.path().filename().string());
    fs::copy_file(entry.path(), dir / "seed.pdb", fs::copy_options::overwrite_existing);
    const ProgramResult bytes = Run(KORVEL_PDB2TBL, {"-o", "bytes.tbl", "seed.pdb"});
    const ProgramResult utf8 = Run(KORVEL_PDB2TBL, {"-e", "utf-8", "-o", "utf8.tbl", "seed.pdb"});
    if (bytes.exitCode != 0) {
      EXPECT_EQ(utf8.exitCode, bytes.exitCode);
      continue;
    }
    ASSERT_EQ(utf8.exitCode, 0) << utf8.err;
    const std::string list = ReadFile(dir / "utf8.tbl");
    const std::string firstLine = list.substr(0, list.find('\n'));
    const std::string kind = firstLine.rfind("# Korvel anniversary", 0) == 0 ? "anniversary" : "birthday";
    const std::size_t quote = firstLine.find('"');
    ASSERT_NE(quote, std::string::npos) << firstLine;
    const std::string name = firstLine.substr(quote + 1, firstLine.size() - quote - 2);
    ASSERT_EQ(Run(KORVEL_TBL2PDB, {"-e", "cp932", "-k", kind, "-n", name, "-o", "bytes.pdb", "bytes.tbl"}).exitCode, 0);
    ASSERT_EQ(Run(KORVEL_TBL2PDB, {"-k", kind, "-n", name, "-o", "utf8.pdb", "utf8.tbl"}).exitCode, 0);
    const std::string database = ReadFile(dir / "utf8.pdb");
    EXPECT_TRUE(SameBytes(ReadFile(dir / "bytes.pdb"), database));
    seedsBack += database == ReadFile(entry.path()) ? 1 : 0;
  }
  // Those of birthdays and anniversaries in Shift-JIS among them.
  EXPECT_GE(seedsBack, 4U);
}

}  // namespace
}  // namespace korvel
