// tbl2pdb end to end, its files: the output written whole or the folder left as it
// was, one file under two names, another user's file, a terminal.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "convert/platform/hidden_name.h"
#include "tests/cli/tbl2pdb_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"

namespace korvel::test {
namespace {

using namespace std::string_literals;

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

}  // namespace
}  // namespace korvel::test
