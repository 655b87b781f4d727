// tbl2pdb end to end, its failures: exit codes and exact messages in the user's
// language and character set, and what the system refuses (limits, memory, mounts).

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/tbl2pdb_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"

namespace korvel::test {
namespace {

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

}  // namespace
}  // namespace korvel::test
