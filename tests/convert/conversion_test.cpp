/*
 * Runs Convert on real files in a temporary folder and checks three things: the bytes of the
 * database, the text of the error, and what the folder holds afterwards. The fixture
 * ConversionTest writes the source list, builds the request and reads the result back, while
 * expected failures go through ErrorOf so that whole messages can be compared. Conditions that
 * plain files cannot give come from child processes, a lowered file size limit, and a watch that
 * rewrites the source as it is opened. The sizes and offsets follow one layout: 78 header bytes
 * ending in a two-byte record count, 8 entry bytes per record, then for each record 16 bytes, its
 * text and a zero byte.
 */
#include "convert/conversion.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/error.h"
#include "convert/format/palm_db.h"
#include "tests/support/open_watch.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::ReadFile;
using test::SameBytes;
using test::WriteFile;

// Success gives a fixed text instead of an empty string, so a conversion that wrongly succeeds
// shows up readably in the failed comparison. Exceptions other than ConvertError pass through and
// fail the calling test.
std::string ErrorOf(const ConversionRequest& request) {
  try {
    Convert(request);
  } catch (const ConvertError& error) {
    return error.what();
  }
  return "(no error)";
}

// The bytes must lie inside the string, as operator[] does not check; callers that read fixed
// offsets assert the size or the record count first.
std::uint32_t BigEndianAt(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  // The cast keeps a byte of 0x80 or more from being sign-extended and flooding the higher bits.
  // The bytes 00 00 00 5E give 94.
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

class ConversionTest : public ::testing::Test {
 protected:
  // Writes the source list as a side effect, so a second call in the same test replaces the list
  // that an earlier request points to.
  ConversionRequest RequestFor(std::string_view sourceBytes, DataKind kind = DataKind::Birthday) {
    WriteFile(source(), sourceBytes);
    return ConversionRequest{source(), "friends", output(), kind};
  }
  std::string source() const { return dir / "friends.tbl"; }
  std::string output() const { return dir / "friends.pdb"; }
  // A ConvertError is not caught here: it fails the test, so this helper is for lists that must
  // convert.
  std::string Converted(std::string_view sourceBytes, DataKind kind = DataKind::Birthday) {
    Convert(RequestFor(sourceBytes, kind));
    return ReadFile(output());
  }

  // GoogleTest builds a new fixture object for each test, so tests do not see each other's files.
  test::TempDir dir;
};

// The whole database is compared, so the output must be reproducible: a header field taken from
// the clock would break this test.
TEST_F(ConversionTest, FixtureListGivesTheExpectedDatabaseForEachKind) {
  const std::string list = test::ReadDataFile("friends.tbl");
  EXPECT_TRUE(SameBytes(test::ReadDataFile("friends.birthday.pdb"), Converted(list, DataKind::Birthday)));
  EXPECT_TRUE(SameBytes(test::ReadDataFile("friends.anniversary.pdb"), Converted(list, DataKind::Anniversary)));
}

// Zero bytes inside lines: as a separator, before the text column, inside the
// text, and an extra one that moves the later fields along.
TEST_F(ConversionTest, ZeroBytesInsideLinesAreBytesOfTheLine) {
  ConversionRequest request = RequestFor(test::ReadDataFile("zero_bytes.tbl"));
  // The name is stored at the start of the database, so it has to match the one in the expected
  // file.
  request.databaseName = "zero_bytes";
  Convert(request);
  EXPECT_TRUE(SameBytes(test::ReadDataFile("zero_bytes.birthday.pdb"), ReadFile(output())));
}

// A comment, a blank line and a line starting with a space give no record. The size check makes
// the two count bytes at offset 76 the last of the file.
TEST_F(ConversionTest, ListWithoutRecordLinesGivesTheHeaderAlone) {
  const std::string pdb = Converted("# nothing here\r\n\r\n heading\n");
  ASSERT_EQ(pdb.size(), kHeaderBytes);
  EXPECT_EQ(pdb.substr(76), "\0\0"s);
}

// Two entries end at 78 + 2 * 8 = 94, where the first record starts. It takes 16 + 4 + 1 = 21
// bytes, so the second starts at 115 and ends at 115 + 16 + 6 + 1 = 138.
TEST_F(ConversionTest, EntriesPointAtTheirRecords) {
  const std::string pdb = Converted("1975/08/25 xx TARO\r\n1980/01/02 xx HANAKO\r\n");
  ASSERT_EQ(pdb.size(), 138U);
  EXPECT_EQ(BigEndianAt(pdb, 78), 94U);
  EXPECT_EQ(BigEndianAt(pdb, 86), 115U);
  // The s suffix keeps the closing zero in the expected string; a plain literal would be compared
  // without it.
  EXPECT_EQ(pdb.substr(94 + 16, 5), "TARO\0"s);
  // Taking the rest of the file also proves that nothing follows the last record.
  EXPECT_EQ(pdb.substr(115 + 16), "HANAKO\0"s);
}

TEST_F(ConversionTest, PiecesOfAnOverLongLineAreLinesOfTheirOwn) {
  // The date, the next column and the spaces take 14 bytes, so the first piece is 14 + 625 = 639
  // bytes long with no line end. The text after it starts with a date and so must become a second
  // record.
  const std::string pdb = Converted("2000/01/01 xx " + std::string(625, 'L') + "1975/08/25 xx TARO\n");
  ASSERT_EQ(pdb.substr(76, 2), "\0\x02"s);
  // The first piece keeps its whole text: the last byte is not dropped.
  EXPECT_EQ(BigEndianAt(pdb, 86) - BigEndianAt(pdb, 78), RecordBytes(625));
  EXPECT_EQ(pdb.substr(pdb.size() - 5), "TARO\0"s);
}

// The name field is 32 bytes and must end in a zero. Keeping 31 bytes would cut the final two-byte
// character in half, so both of its bytes go and two zeros take their place.
TEST_F(ConversionTest, LongDatabaseNameIsShortenedToWholeCharacters) {
  ConversionRequest request = RequestFor("");
  request.databaseName = std::string(30, 'a') + "\x89\xD4";
  Convert(request);
  EXPECT_EQ(ReadFile(output()).substr(0, 32), std::string(30, 'a') + "\0\0"s);
}

TEST_F(ConversionTest, RefusesAnEmptyDatabaseName) {
  ConversionRequest request = RequestFor("1975/08/25 xx TARO\n");
  request.databaseName.clear();
  EXPECT_EQ(ErrorOf(request), "the database name is empty");
  // The refusal must come before the output is created, not merely before it is filled.
  EXPECT_FALSE(fs::exists(output()));
}

std::string RecordLines(std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i) lines += "1975/08/25 xx T\n";
  return lines;
}

// The record count has two bytes, so 65535 (FF FF) is the highest value; 65536 would wrap to 0.
// The full database is 78 + 65535 * (8 + 18) = 1703988 bytes.
TEST_F(ConversionTest, HoldsAtMost65535Records) {
  const std::string pdb = Converted(RecordLines(65535));
  EXPECT_EQ(pdb.substr(76, 2), "\xFF\xFF");
  EXPECT_EQ(pdb.size(), kHeaderBytes + 65535U * (kRecordEntryBytes + RecordBytes(1)));

  EXPECT_EQ(ErrorOf(RequestFor(RecordLines(65536))),
            "the source list \"" + source() + "\" has more than 65535 record lines, the most a database holds");
  // The refused run had the earlier database as its output, which must survive byte for byte, with
  // no temporary file beside it.
  EXPECT_EQ(ReadFile(output()), pdb);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"friends.pdb", "friends.tbl"}));
}

// The second database is shorter than the first: 78 + 8 + 18 = 104 bytes. Writing over the old
// file without cutting it would leave a tail of the first result.
TEST_F(ConversionTest, ConvertingTwiceLeavesOnlyTheSecondResult) {
  Converted("1975/08/25 xx A_RATHER_LONG_NAME\n1975/08/25 xx MORE\n");
  const std::string second = Converted("1975/08/25 xx B\n");
  EXPECT_EQ(second.size(), kHeaderBytes + kRecordEntryBytes + RecordBytes(1));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"friends.pdb", "friends.tbl"}));
}

// Finished must be reported even when Convert leaves by an exception, so a caller that shows a
// running state on Started can rely on clearing it.
TEST_F(ConversionTest, ReportsStartAndEndOfARunAlsoWhenItFails) {
  std::vector<RunStage> stages;
  const StatusCallback record = [&](RunStage stage) { stages.push_back(stage); };
  Convert(RequestFor("1975/08/25 xx TARO\n"), record);
  ConversionRequest missing{dir / "missing.tbl", "x", output(), DataKind::Birthday};
  EXPECT_THROW(Convert(missing, record), ConvertError);
  EXPECT_EQ(stages,
            (std::vector<RunStage>{RunStage::Started, RunStage::Finished, RunStage::Started, RunStage::Finished}));
}

TEST_F(ConversionTest, PathsLongerThan255BytesWork) {
  fs::path folder = dir.path();
  // A single name may not exceed 255 bytes on common file systems, so the length comes from
  // nesting: six folders of 60 characters plus separators add 366 bytes.
  for (int i = 0; i < 6; ++i) folder /= std::string(60, static_cast<char>('a' + i));
  fs::create_directories(folder);
  const std::string longSource = (folder / "friends.tbl").string();
  ASSERT_GT(longSource.size(), 255U);
  WriteFile(longSource, "1975/08/25 xx TARO\n");
  Convert({longSource, "friends", (folder / "friends.pdb").string(), DataKind::Birthday});
  EXPECT_EQ(fs::file_size(folder / "friends.pdb"), kHeaderBytes + kRecordEntryBytes + RecordBytes(4));
}

// In a child process, which may change its folder: a link is followed from a
// folder whose whole path is longer than the system's limit for one path.
[[noreturn]] void ConvertThroughALinkFarDown(const fs::path& top) {
  const std::string step(200, 'd');
  // 25 steps of 200 characters and a separator make 5025 bytes, beyond the 4096 that Linux allows
  // for one path. Turning a relative name into an absolute one would therefore fail here, so the
  // converter has to work with the names as given.
  constexpr int kDepth = 25;
  bool ok = ::chdir(top.c_str()) == 0;
  // Each level is made and entered by its short name, as no call could take the whole path. The
  // first failure stops the descent and becomes the exit code.
  for (int i = 0; ok && i < kDepth; ++i) ok = ::mkdir(step.c_str(), 0700) == 0 && ::chdir(step.c_str()) == 0;
  if (ok) {
    WriteFile("friends.tbl", "1975/08/25 xx TARO\n");
    WriteFile("real.pdb", "old");
    fs::create_symlink("real.pdb", "out.pdb");
    Convert({"friends.tbl", "friends", "out.pdb", DataKind::Birthday});
    // The link must remain a link while its target grows from 3 bytes to 78 + 8 + 21 = 107.
    ok = fs::is_symlink("out.pdb") && fs::file_size("real.pdb") == kHeaderBytes + kRecordEntryBytes + RecordBytes(4);
    // rmdir takes away empty folders only, so the files must go before the climb back up.
    for (const char* name : {"friends.tbl", "real.pdb", "out.pdb"}) fs::remove(name);
  }
  // The tree is too deep for one path: it is taken down a step at a time.
  for (int i = 0; i < kDepth && ::chdir("..") == 0; ++i) ::rmdir(step.c_str());
  // Ends the child at once, without running destructors or exit handlers that belong to the test
  // process.
  std::_Exit(ok ? 0 : 1);
}

TEST_F(ConversionTest, LinkIsFollowedWhereTheFolderPathIsLongerThanTheSystemsLimit) {
  EXPECT_EXIT(ConvertThroughALinkFarDown(dir.path()), ::testing::ExitedWithCode(0), "");
}

TEST_F(ConversionTest, OutputThroughALinkReplacesTheLinkedFileAndKeepsTheLink) {
  WriteFile(dir / "real.pdb", "old");
  // The link's target is relative and counts from the folder of the link, not from the current
  // folder of the test process.
  fs::create_symlink("real.pdb", output());
  const std::string pdb = Converted("1975/08/25 xx TARO\n");
  // Renaming a finished file onto the link's own name would replace the link with a regular file,
  // so the converter has to find the target first.
  EXPECT_TRUE(fs::is_symlink(output()));
  EXPECT_EQ(ReadFile(dir / "real.pdb"), pdb);
}

// The mode is 0640, which differs from the 0644 that a new file gets under the common umask 022. A
// result that takes the place of the old file must therefore be given the old mode.
TEST_F(ConversionTest, ReplacedOutputKeepsItsPermissions) {
  WriteFile(output(), "old");
  fs::permissions(output(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  Converted("1975/08/25 xx TARO\n");
  EXPECT_EQ(fs::status(output()).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Every spelling of the source as output is refused before anything is written.
class OutputIsTheSource : public ConversionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OutputIsTheSource, IsRefusedAndTheSourceIsUntouched) {
  const std::string list = "1975/08/25 xx TARO\n";
  ConversionRequest request = RequestFor(list);
  const std::string how = GetParam();
  if (how == "same_path") request.outputPath = source();
  if (how == "other_spelling") request.outputPath = (dir.path() / "." / "friends.tbl").string();
  // The assignment inside the call sets the request's output and names the new link in one step;
  // the next line does the same.
  if (how == "symlink") fs::create_symlink(source(), request.outputPath = dir / "link.pdb");
  // A hard link is a second full name of the same file, so resolving paths cannot reveal it; the
  // files themselves have to be compared.
  if (how == "hard_link") fs::create_hard_link(source(), request.outputPath = dir / "hard.pdb");
  EXPECT_EQ(ErrorOf(request), "the output file \"" + request.outputPath.string() +
                                  "\" is the source list itself; choose another output file");
  EXPECT_EQ(ReadFile(source()), list);
}

INSTANTIATE_TEST_SUITE_P(Spellings, OutputIsTheSource,
                         ::testing::Values("same_path", "other_spelling", "symlink", "hard_link"));

struct FailureCase {
  const char* label;
  std::string source;  // relative to the test folder
  std::string output;
  std::string message;  // with $DIR for the test folder
};

// GoogleTest finds this by the type's namespace and prints the label in place of the raw bytes of
// the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class FileFailures : public ConversionTest, public ::testing::WithParamInterface<FailureCase> {};

// The search starts again from the beginning after each replacement, so the folder's own path must
// not contain $DIR, or the loop would not end.
std::string InFolder(const std::string& text, const std::string& folder) {
  std::string result = text;
  for (std::size_t at; (at = result.find("$DIR")) != std::string::npos;) result.replace(at, 4, folder);
  return result;
}

// The folder and the old output exist before each case, so the final listing shows both that
// nothing was added and that nothing was lost.
TEST_P(FileFailures, NameTheFileAndTheReasonAndLeaveNothingBehind) {
  WriteFile(source(), "1975/08/25 xx TARO\n");
  fs::create_directory(dir / "folder");
  WriteFile(output(), "previous");
  const std::string folder = dir.path().string();
  const FailureCase& c = GetParam();
  const ConversionRequest request{InFolder(c.source, folder), "x", InFolder(c.output, folder), DataKind::Birthday};
  EXPECT_EQ(ErrorOf(request), InFolder(c.message, folder));
  EXPECT_EQ(ReadFile(output()), "previous");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder", "friends.pdb", "friends.tbl"}));
}

// The wording tells which step failed. A folder can be opened for reading on Linux but not read,
// hence "cannot read" and not "cannot open"; /dev/full accepts the open and fails each write with
// "No space left on device". The labels become test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, FileFailures,
    ::testing::Values(FailureCase{"missing_source", "$DIR/missing.tbl", "$DIR/friends.pdb",
                                  "cannot open the source list \"$DIR/missing.tbl\": No such file or directory"},
                      FailureCase{"source_is_a_folder", "$DIR/folder", "$DIR/friends.pdb",
                                  "cannot read the source list \"$DIR/folder\": Is a directory"},
                      FailureCase{"output_folder_missing", "$DIR/friends.tbl", "$DIR/nowhere/out.pdb",
                                  "cannot create the output file \"$DIR/nowhere/out.pdb\": No such file or directory"},
                      FailureCase{"output_is_a_folder", "$DIR/friends.tbl", "$DIR/folder",
                                  "cannot create the output file \"$DIR/folder\": Is a directory"},
                      FailureCase{"disk_full", "$DIR/friends.tbl", "/dev/full",
                                  "cannot write the output file \"/dev/full\": No space left on device"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// In a death test's child: runs `check` as nobody (root reads and writes
// anything) and ends with its verdict.
[[noreturn]] void AsNobody(const std::function<bool()>& check) {
  constexpr id_t kNobody = 65534;
  // The order matters: groups first, then the group id, then the user id, because a process that
  // has given up root may no longer change the others. Setting the real, effective and saved ids
  // together leaves no way back to root.
  const bool unprivileged = ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
                            ::setresuid(kNobody, kNobody, kNobody) == 0;
  std::_Exit(unprivileged && check() ? 0 : 1);
}

// Prints what differs, for the death test's report.
bool Same(const std::string& expected, const std::string& actual) {
  if (expected != actual) std::fprintf(stderr, "expected: %s\nactual:   %s\n", expected.c_str(), actual.c_str());
  return expected == actual;
}

TEST_F(ConversionTest, PermissionDeniedIsReported) {
  if (::geteuid() != 0) GTEST_SKIP() << "the owner may read and write these; the test runs them as nobody, as root can";
  WriteFile(source(), "1975/08/25 xx TARO\n");
  fs::create_directory(dir / "locked");
  WriteFile(dir / "locked/out.pdb", "previous");
  // The test folder is opened to everyone, so that nobody can reach the files and the refusals
  // come from the two items locked below.
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(dir / "locked", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  // The old output itself is writable for everyone. The refusal must come from its folder, which
  // nobody may enter but not write to, and where the temporary file has to be created.
  fs::permissions(dir / "locked/out.pdb", fs::perms::all);
  WriteFile(dir / "secret.tbl", "1975/08/25 xx TARO\n");
  fs::permissions(dir / "secret.tbl", fs::perms::owner_read | fs::perms::owner_write);
  // Both conversions run before their verdicts are combined, so a mismatch in the first does not
  // hide the report of the second.
  const auto check = [&] {
    const bool folderRefused =
        Same("cannot create a temporary file in the folder \"" + (dir / "locked") + "\" for the output file \"" +
                 (dir / "locked/out.pdb") + "\": Permission denied",
             ErrorOf({source(), "x", dir / "locked/out.pdb", DataKind::Birthday}));
    const bool sourceRefused = Same("cannot open the source list \"" + (dir / "secret.tbl") + "\": Permission denied",
                                    ErrorOf({dir / "secret.tbl", "x", output(), DataKind::Birthday}));
    return folderRefused && sourceRefused && !fs::exists(output());
  };
  EXPECT_EXIT(AsNobody(check), ::testing::ExitedWithCode(0), "");
}

// Lowers the file size limit for one test. SIGXFSZ is left as it is: the
// converter itself must keep it from ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  // A copy would restore the limit a second time, possibly while another object still relies on
  // the lowered one.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST_F(ConversionTest, WriteFailureKeepsTheExistingOutputAndRemovesTheTemporaryFile) {
  // The source is written before the limit is lowered, as its 2000 * 16 = 32000 bytes would exceed
  // the limit too. The database needs 78 + 2000 * 26 = 52078 bytes, so writing fails partway
  // through.
  const ConversionRequest request = RequestFor(RecordLines(2000));
  WriteFile(output(), "previous");
  {
    // The inner block restores the limit before the checks and before later tests write files.
    const FileSizeLimit limit(4096);
    EXPECT_EQ(ErrorOf(request), "cannot write the output file \"" + output() + "\": File too large");
  }
  EXPECT_EQ(ReadFile(output()), "previous");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"friends.pdb", "friends.tbl"}));
}

// Serves a regular file as the source list that another program rewrites
// between the converter's passes: the n-th time the converter opens it, it
// holds versions[n] (the last one again after that).
class ChangingSource {
 public:
  // Created runs while the watch's arguments are evaluated, so the file exists before the watch is
  // set up on it. At least one version is required, as Serve takes the last one as its fallback.
  ChangingSource(const std::string& path, std::vector<std::string> versions)
      : versions_(std::move(versions)),
        watch_(Created(path), [this](std::size_t opened, int file, pid_t) { Serve(opened, file); }) {}

  bool available() const { return watch_.available(); }

 private:
  static const std::string& Created(const std::string& path) {
    WriteFile(path, "");
    return path;
  }
  void Serve(std::size_t opened, int file) {
    // The count of opens starts at 0. With two versions the first open gets versions[0], and the
    // second and third both get versions[1].
    const std::string& bytes = versions_[std::min(opened, versions_.size() - 1)];
    // Cutting the file to nothing first keeps the tail of a longer version from showing behind a
    // shorter one. pwrite takes its own offset and leaves the file position of the descriptor
    // alone.
    if (::ftruncate(file, 0) != 0 ||
        ::pwrite(file, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
      ADD_FAILURE() << "cannot rewrite the source";
    }
  }

  // Declared before watch_ and therefore built first and destroyed last: the watch's callback
  // reads this list for as long as the watch exists.
  std::vector<std::string> versions_;
  test::OpenWatch watch_;
};

struct ChangeCase {
  const char* label;
  std::vector<std::string> versions;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class SourceChangingBetweenPasses : public ConversionTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SourceChangingBetweenPasses, IsRefusedWithoutWritingTheDatabase) {
  const std::string changingPath = dir / "changing.tbl";
  WriteFile(output(), "previous");
  {
    const ChangingSource changing(changingPath, GetParam().versions);
    // The skip returns from the whole test, so the checks after the block do not run either.
    if (!changing.available()) GTEST_SKIP() << "fanotify needs CAP_SYS_ADMIN";
    EXPECT_EQ(ErrorOf({changingPath, "x", output(), DataKind::Birthday}),
              "the source list \"" + changingPath +
                  "\" changed while it was being converted; nothing was written, try again");
  }
  EXPECT_EQ(ReadFile(output()), "previous");
  // friends.tbl is absent because this test does not call RequestFor; any further name would be a
  // leftover temporary file.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"changing.tbl", "friends.pdb"}));
}

const std::string kTwoRecords = "1975/08/25 xx TARO\n1980/01/02 xx HANAKO\n";

// In text_longer_in_pass_2 the record count stays 2 and the later passes agree with each other, so
// the extra byte can be noticed only against the first pass. The pass 3 cases repeat the first
// version, so the change comes after two matching passes and must still be caught before the old
// output is replaced.
INSTANTIATE_TEST_SUITE_P(
    Changes, SourceChangingBetweenPasses,
    ::testing::Values(ChangeCase{"record_added_before_pass_2", {kTwoRecords, kTwoRecords + "1990/01/01 xx X\n"}},
                      ChangeCase{"text_longer_in_pass_2", {kTwoRecords, "1975/08/25 xx TAROU\n1980/01/02 xx HANAKO\n"}},
                      ChangeCase{"text_shorter_in_pass_3",
                                 {kTwoRecords, kTwoRecords, "1975/08/25 xx TAR\n1980/01/02 xx HANAKO\n"}},
                      ChangeCase{"record_removed_in_pass_3", {kTwoRecords, kTwoRecords, "1975/08/25 xx TARO\n"}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.label); });

// The counterpart of the refusals: being opened and rewritten with the same bytes must not count
// as a change, so the check has to rest on content and not on file times.
TEST_F(ConversionTest, SourceServedThreeTimesUnchangedConvertsNormally) {
  const std::string steadyPath = dir / "steady.tbl";
  {
    const ChangingSource steady(steadyPath, {kTwoRecords});
    if (!steady.available()) GTEST_SKIP() << "fanotify needs CAP_SYS_ADMIN";
    // The database name is the one RequestFor uses, since the comparison below covers the header
    // too.
    Convert({steadyPath, "friends", output(), DataKind::Birthday});
  }
  // Read before Converted() writes the same output again.
  const std::string written = ReadFile(output());
  EXPECT_TRUE(SameBytes(Converted(kTwoRecords), written));
}

}  // namespace
}  // namespace korvel
