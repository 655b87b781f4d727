// tbl2pdb.exe end to end on Windows: Unicode paths and names whatever the ANSI
// code page, other spellings of the source, outputs that other programs hold,
// and lists in UTF-8 and UTF-16 with pdb2tbl.exe. CTest runs this suite under code page 1252 and again under 932.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/cp932.h"
#include "convert/platform/hidden_name.h"
#include "convert/platform/language.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::ReadDataFile;
using test::ReadFile;
using test::SameBytes;

fs::path Utf8Path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::wstring Wide(const std::string& utf8) { return Utf8Path(utf8).wstring(); }

// An argument as the C runtime splits a command line; ours hold no quotes.
std::wstring CommandLineArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t") == std::wstring::npos) return argument;
  return L"\"" + argument + L"\"";
}

std::string SystemReason(DWORD code) {
  return platform::SystemReason({static_cast<int>(code), std::system_category()}, platform::ReasonLanguage::English);
}

struct CliResult {
  DWORD exitCode;
  std::string out;
  std::string err;
};

// What --list and -v say of friends.tbl's line 8, 1999/13/00, the file shown as `shown`.
std::string MonthWarning(const std::string& shown) {
  return "tbl2pdb: warning: line 8 of \"" + shown +
         "\": the month of 1999/13/00 is not 1 to 12; the handheld will show the date wrong\n";
}

class Tbl2PdbWindowsTest : public ::testing::Test {
 protected:
  CliResult Tbl2Pdb(const std::vector<std::string>& args, const fs::path& input = {}) {
    return Run(KORVEL_TBL2PDB, args, input);
  }

  // Runs `program` in the test folder with the arguments as UTF-16, its
  // output redirected to files, its input from `input` where one is given.
  CliResult Run(const std::string& program, const std::vector<std::string>& args, const fs::path& input = {}) {
    std::wstring commandLine = CommandLineArgument(Wide(program));
    for (const std::string& arg : args) commandLine += L" " + CommandLineArgument(Wide(arg));
    const fs::path outPath = capture.path() / "out";
    const fs::path errPath = capture.path() / "err";
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE out = ::CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE err = ::CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE in = input.empty() ? ::GetStdHandle(STD_INPUT_HANDLE)
                                    : ::CreateFileW(input.c_str(), GENERIC_READ, FILE_SHARE_READ, &inheritable,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          dir.path().c_str(), &startup, &process);
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!input.empty()) ::CloseHandle(in);
    if (!started) {
      ADD_FAILURE() << "cannot start " << program << ": " << SystemReason(::GetLastError());
      return {~DWORD{0}, "", ""};
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return {exitCode, ReadFile(outPath), ReadFile(errPath)};
  }

  void CopyFixture(const std::string& name) {
    fs::copy_file(test::DataPath("friends.tbl"), dir.path() / Utf8Path(name));
  }

  test::TempDir dir;
  test::TempDir capture;
};

// CTest names the code page it meant; a missing locale would quietly give 1252 twice.
TEST_F(Tbl2PdbWindowsTest, RunsUnderTheCodePageCTestAskedFor) {
  const char* expected = std::getenv("KORVEL_EXPECTED_ACP");
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(std::to_string(::GetACP()), expected);
}

TEST_F(Tbl2PdbWindowsTest, JapanesePathsAndNamesWhateverTheCodePage) {
  CopyFixture("友達.tbl");
  CliResult run = Tbl2Pdb({"-k", "anniversary", "-n", "記念日", "-o", "出力.pdb", "友達.tbl"});
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  std::string expected = ReadDataFile("friends.anniversary.pdb");
  expected.replace(0, 8, "\x8B\x4C\x94\x4F\x93\xFA\0\0"s);
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir.path() / Utf8Path("出力.pdb"))));

  run = Tbl2Pdb({"友達.tbl"});
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  expected = ReadDataFile("friends.birthday.pdb");
  expected.replace(0, 8, "\x97\x46\x92\x42\0\0\0\0"s);
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir.path() / Utf8Path("友達.pdb"))));

  run = Tbl2Pdb({"--list", "友達.tbl"});
  EXPECT_EQ(run.out.rfind("1975/08/25 TARO\n1980/01/02 花子\n", 0), 0U) << run.out;
  run = Tbl2Pdb({"-n", "A😀", "友達.tbl"});
  EXPECT_EQ(run.exitCode, 2U);
  EXPECT_EQ(run.err,
            "tbl2pdb: error: the database name \"A😀\" has a character that code page 932 cannot hold: \"😀\"\n"
            "Try 'tbl2pdb --help' for more information.\n");
}

// Every text of the user's that a message repeats reaches the console
// escaped: a Windows file name holds no control character, but names, values,
// options and the list's texts may.
TEST_F(Tbl2PdbWindowsTest, EveryTextOfTheUsersIsShownEscaped) {
  CopyFixture("friends.tbl");
  test::WriteFile(dir.path() / "odd.tbl", "1975/08/25 xx \x1b]0;PWNED\x07\n");
  const std::string tryHelp = "Try 'tbl2pdb --help' for more information.\n";
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  } cases[] = {
      {{"-v", "-n", "A\x1b[31mRED\a", "-o", "n.pdb", "friends.tbl"},
       "",
       MonthWarning("friends.tbl") +
           "read friends.tbl as code page 932 (Shift-JIS)\nwrote n.pdb: 8 records, database A\\x1B[31mRED\\x07\n"},
      {{"-k", "\x1b[2J", "friends.tbl"},
       "",
       "tbl2pdb: error: unknown kind \"\\x1B[2J\" (use birthday or anniversary)\n" + tryHelp},
      {{"--\x1b[2J", "friends.tbl"}, "", "tbl2pdb: error: unknown option --\\x1B[2J\n" + tryHelp},
      {{"-n", "\x1b😀", "friends.tbl"},
       "",
       "tbl2pdb: error: the database name \"\\x1B😀\" has a character that code page 932 cannot hold: \"😀\"\n" +
           tryHelp},
      {{"--list", "odd.tbl"}, "1975/08/25 \\x1B]0;PWNED\\x07\n", ""},
  };
  for (const auto& c : cases) {
    const CliResult run = Tbl2Pdb(c.args);
    EXPECT_EQ(run.out, c.out) << c.args[0];
    EXPECT_EQ(run.err, c.err) << c.args[0];
  }
}

// Windows programs expand their own wildcards: in the last part of a name,
// to the files it matches in order (a folder is no source), the folder kept
// as typed; a wildcard that matches nothing is refused before anything is done.
TEST_F(Tbl2PdbWindowsTest, WildcardsNameTheFilesTheyMatch) {
  fs::create_directory(dir.path() / "sub");
  for (const std::string name : {"fr2.tbl", "FR1.TBL", "friends.tbl2", "other.tbl", "sub\\友1.tbl"}) CopyFixture(name);
  fs::create_directory(dir.path() / "frdir.tbl");
  CliResult run = Tbl2Pdb({"-v", "fr*.tbl", "sub\\友?.tbl"});
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  EXPECT_EQ(run.err,
            MonthWarning("FR1.TBL") +
                "read FR1.TBL as code page 932 (Shift-JIS)\nwrote FR1.pdb: 8 records, database FR1\n" +
                MonthWarning("fr2.tbl") +
                "read fr2.tbl as code page 932 (Shift-JIS)\nwrote fr2.pdb: 8 records, database fr2\n" +
                MonthWarning("sub\\友1.tbl") +
                "read sub\\友1.tbl as code page 932 (Shift-JIS)\nwrote sub\\友1.pdb: 8 records, database 友1\n");
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb").substr(32), ReadFile(dir.path() / "fr2.pdb").substr(32)));
  EXPECT_TRUE(fs::exists(dir.path() / "FR1.pdb"));
  EXPECT_TRUE(fs::exists(dir.path() / "sub" / Utf8Path("友1.pdb")));
  EXPECT_FALSE(fs::exists(dir.path() / "friends.pdb"));

  run = Tbl2Pdb({"--list", "other.tbl", "*.none"});
  EXPECT_EQ(run.exitCode, 2U);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tbl2pdb: error: no file matches \"*.none\"\nTry 'tbl2pdb --help' for more information.\n");
  // pdb2tbl.exe alike.
  const CliResult back = Run(KORVEL_PDB2TBL, {"--info", "f*.pdb"});
  EXPECT_EQ(back.exitCode, 0U) << back.err;
  EXPECT_EQ(back.out.rfind("FR1.pdb:\nname:        \"FR1\"\n", 0), 0U) << back.out;
  EXPECT_NE(back.out.find("\nfr2.pdb:\nname:        \"fr2\"\n"), std::string::npos) << back.out;
}

// Standard input and output, and a device such as NUL, are used as they are:
// nothing is created beside them.
TEST_F(Tbl2PdbWindowsTest, StandardStreamsAndDevicesAreWrittenAsTheyAre) {
  CliResult run = Tbl2Pdb({"-n", "friends", "-o", "-", "-"}, test::DataPath("friends.tbl"));
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), run.out));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  CopyFixture("friends.tbl");
  run = Tbl2Pdb({"-o", "NUL", "friends.tbl"});
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"friends.tbl"});
}

// Standard input that is the output, by another name: refused before anything is written.
TEST_F(Tbl2PdbWindowsTest, StandardInputThatIsTheOutputIsRefused) {
  CopyFixture("friends.tbl");
  fs::create_hard_link(dir.path() / "friends.tbl", dir.path() / "same.tbl");
  const CliResult run = Tbl2Pdb({"-n", "x", "-o", "friends.tbl", "-"}, dir.path() / "same.tbl");
  EXPECT_EQ(run.exitCode, 1U);
  EXPECT_EQ(run.err,
            "tbl2pdb: error: the output file \"friends.tbl\" is the source list itself; choose another output file\n");
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.tbl"), ReadFile(dir.path() / "friends.tbl")));
}

// A source under the name that the output's unfinished file would take first
// is read and kept: the unfinished file takes the next name.
TEST_F(Tbl2PdbWindowsTest, SourceUnderAHiddenNameOfOursIsKept) {
  const std::string hidden = platform::HiddenName("out.pdb", 0);
  CopyFixture(hidden);
  const CliResult run = Tbl2Pdb({"-n", "friends", "-o", "out.pdb", hidden});
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.tbl"), ReadFile(dir.path() / hidden)));
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(dir.path() / "out.pdb")));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{hidden, "out.pdb"}));
}

// A replacement in one step reaches only the name it replaces.
TEST_F(Tbl2PdbWindowsTest, ReplacingAFileWithOtherNamesSaysTheyKeepTheOldContent) {
  CopyFixture("friends.tbl");
  test::WriteFile(dir.path() / "out.pdb", "previous");
  fs::create_hard_link(dir.path() / "out.pdb", dir.path() / "other.pdb");
  const CliResult run = Tbl2Pdb({"-o", "out.pdb", "friends.tbl"});
  EXPECT_EQ(run.exitCode, 0U);
  EXPECT_EQ(run.err, "tbl2pdb: warning: the output file \"out.pdb\" has 2 names; the others keep the old content\n");
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(dir.path() / "out.pdb")));
  EXPECT_EQ(ReadFile(dir.path() / "other.pdb"), "previous");
}

const char kDeviceNameError[] = "\" is a device name, not a file; choose another output file\n";

// A device of every folder would take the database and leave no file: refused
// before anything is read, however it is spelled. A bare NUL throws it away.
TEST_F(Tbl2PdbWindowsTest, DeviceNamesAreRefusedExceptABareNul) {
  CopyFixture("friends.tbl");
  fs::create_directory(dir.path() / "sub");
  const std::vector<std::string> names = {"friends.tbl", "sub"};
  for (const std::string output : {"aux.pdb", "com1", "NUL.pdb", "CON", "prn", "lpt9.txt", "Aux .pdb", "com1.",
                                   "nul.tar.gz", "COM¹.pdb", "sub\\con.tbl", "sub/LPT1"}) {
    const CliResult run = Tbl2Pdb({"-v", "-o", output, "friends.tbl"});
    EXPECT_EQ(run.exitCode, 1U) << output;
    EXPECT_EQ(run.err, MonthWarning("friends.tbl") + "tbl2pdb: error: the output file \"" + output + kDeviceNameError);
    EXPECT_EQ(run.out, "") << output;
    EXPECT_EQ(dir.Names(), names) << output;
    EXPECT_TRUE(fs::is_empty(dir.path() / "sub")) << output;
  }
  for (const std::string output : {"NUL", "nul", "NUL.", "sub\\Nul"}) {
    const CliResult run = Tbl2Pdb({"-o", output, "friends.tbl"});
    EXPECT_EQ(run.exitCode, 0U) << output << ": " << run.err;
    EXPECT_EQ(dir.Names(), names) << output;
    EXPECT_TRUE(fs::is_empty(dir.path() / "sub")) << output;
  }
  const CliResult run = Tbl2Pdb({"-n", "friends", "-o", "aux", "-"}, test::DataPath("friends.tbl"));
  EXPECT_EQ(run.exitCode, 1U);
  EXPECT_EQ(run.err, "tbl2pdb: error: the output file \"aux" + std::string(kDeviceNameError));
  // pdb2tbl.exe writes through the same output file, and refuses them alike.
  const CliResult back = Run(KORVEL_PDB2TBL, {"-o", "sub\\prn.tbl", test::DataPath("friends.birthday.pdb")});
  EXPECT_EQ(back.exitCode, 1U);
  EXPECT_EQ(back.err, "pdb2tbl: error: the output file \"sub\\prn.tbl" + std::string(kDeviceNameError));
  EXPECT_EQ(dir.Names(), names);
  EXPECT_TRUE(fs::is_empty(dir.path() / "sub"));
}

// Windows drops the dots and spaces that end a name: the file is said by the
// name it really got.
TEST_F(Tbl2PdbWindowsTest, NamesEndingInDotsOrSpacesAreReportedAsStored) {
  CopyFixture("friends.tbl");
  fs::create_directory(dir.path() / "sub");
  for (const auto& [given, stored] : {std::pair{"dot.", "dot"}, {"two. . ", "two"}, {"sub\\three..", "sub\\three"}}) {
    const CliResult run = Tbl2Pdb({"-v", "-o", given, "friends.tbl"});
    EXPECT_EQ(run.exitCode, 0U) << given << ": " << run.err;
    EXPECT_EQ(run.err, MonthWarning("friends.tbl") + "read friends.tbl as code page 932 (Shift-JIS)\nwrote " + stored +
                           ": 8 records, database friends\n");
    EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(dir.path() / stored))) << given;
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"dot", "friends.tbl", "sub", "two"}));
  EXPECT_TRUE(fs::exists(dir.path() / "sub" / "three"));
}

// The database name and the output's name come from the long name of a
// source given by its short (8.3) name.
TEST_F(Tbl2PdbWindowsTest, NamesComeFromTheLongNameOfAShortOne) {
  const fs::path folder = dir.path() / Utf8Path("一覧 lists");
  fs::create_directory(folder);
  fs::copy_file(test::DataPath("friends.tbl"), folder / Utf8Path("友達.tbl"));
  const auto shortName = [](const fs::path& path) {
    std::wstring name(MAX_PATH, L'\0');
    name.resize(::GetShortPathNameW(path.c_str(), name.data(), MAX_PATH));
    return fs::path(name).filename();
  };
  const fs::path shortFolder = shortName(folder);
  const fs::path shortFile = shortName(folder / Utf8Path("友達.tbl"));
  ASSERT_NE(shortFile, Utf8Path("友達.tbl"));
  const std::u8string given = (shortFolder / shortFile).u8string();
  const CliResult run = Tbl2Pdb({"-v", std::string(given.begin(), given.end())});
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  const std::u8string shownFolder = shortFolder.u8string();
  const std::string shown(shownFolder.begin(), shownFolder.end());
  EXPECT_EQ(run.err, MonthWarning(std::string(given.begin(), given.end())) + "read " +
                         std::string(given.begin(), given.end()) + " as code page 932 (Shift-JIS)\nwrote " + shown +
                         "\\友達.pdb: 8 records, database 友達\n");
  std::string expected = ReadDataFile("friends.birthday.pdb");
  expected.replace(0, 8, "\x97\x46\x92\x42\0\0\0\0"s);
  EXPECT_TRUE(SameBytes(expected, ReadFile(folder / Utf8Path("友達.pdb"))));
}

// Paths longer than the old limit of 260 characters, as a manifest that is
// aware of long paths allows.
TEST_F(Tbl2PdbWindowsTest, PathsOf300Characters) {
  fs::path deep = dir.path();
  for (char letter = 'a'; deep.native().size() < 300; ++letter) deep /= std::string(50, letter);
  fs::create_directories(deep);
  fs::copy_file(test::DataPath("friends.tbl"), deep / "friends.tbl");
  CliResult run = Tbl2Pdb({(deep / "friends.tbl").string()});
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(deep / "friends.pdb")));
  run = Run(KORVEL_PDB2TBL, {"-o", (deep / "back.tbl").string(), (deep / "friends.pdb").string()});
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  EXPECT_EQ(Tbl2Pdb({"-n", "friends", "-o", (deep / "again.pdb").string(), (deep / "back.tbl").string()}).exitCode, 0U);
  EXPECT_TRUE(SameBytes(ReadDataFile("friends.birthday.pdb"), ReadFile(deep / "again.pdb")));
}

TEST_F(Tbl2PdbWindowsTest, SlashQuestionMarkShowsTheHelp) {
  for (const char* program : {KORVEL_PROGRAMS}) {
    const CliResult help = Run(program, {"--help"});
    const CliResult slash = Run(program, {"/?"});
    EXPECT_EQ(slash.exitCode, 0U) << program << ": " << slash.err;
    EXPECT_EQ(slash.out, help.out) << program;
    EXPECT_EQ(slash.out.rfind("Usage: ", 0), 0U) << slash.out;
    EXPECT_EQ(slash.err, "") << program;
  }
}

// A value of a program's version resource, as Explorer shows it.
std::string VersionValue(const std::string& program, const wchar_t* name) {
  const std::wstring path = Wide(program);
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), nullptr);
  std::vector<char> info(size);
  if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, info.data())) return "";
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!::VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return "";
  const fs::path text(std::wstring(static_cast<const wchar_t*>(value), length - 1));
  const std::u8string utf8 = text.u8string();
  return {utf8.begin(), utf8.end()};
}

std::string ManifestOf(const std::string& program) {
  const HMODULE module = ::LoadLibraryExW(Wide(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return "";
  std::string manifest;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): resource ids are small integers in pointers
  if (const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
    if (bytes) manifest.assign(bytes, ::SizeofResource(module, found));
  }
  ::FreeLibrary(module);
  return manifest;
}

// The sizes of the icon `name` among the resources of `program` (0 for none).
std::vector<int> IconSizes(const std::string& program, const wchar_t* name) {
  const HMODULE module = ::LoadLibraryExW(Wide(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return {0};
  std::vector<int> sizes;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): resource types are small integers in pointers
  if (const HRSRC found = ::FindResourceW(module, name, MAKEINTRESOURCEW(14))) {
    // A group: three WORDs, then an entry of 14 bytes an image, its width first (0: 256).
    const auto* group = static_cast<const unsigned char*>(::LockResource(::LoadResource(module, found)));
    const int count = group ? group[4] | group[5] << 8 : 0;
    for (int i = 0; i < count; ++i) sizes.push_back(group[6 + 14 * i] == 0 ? 256 : group[6 + 14 * i]);
  }
  ::FreeLibrary(module);
  return sizes;
}

// Every program says what it is in Explorer, and that it takes long paths.
TEST_F(Tbl2PdbWindowsTest, ProgramsCarryTheirVersionAndAManifest) {
  for (const std::string program : {KORVEL_PROGRAMS}) {
    const std::string name = fs::path(program).stem().string();
    EXPECT_EQ(VersionValue(program, L"FileVersion"), KORVEL_VERSION) << program;
    EXPECT_EQ(VersionValue(program, L"ProductName"), "Korvel Data Converter") << program;
    EXPECT_EQ(VersionValue(program, L"OriginalFilename"), name + ".exe") << program;
    EXPECT_NE(ManifestOf(program).find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                                       "WindowsSettings\">true</longPathAware>"),
              std::string::npos)
        << program;
    // The user's own rights, never a prompt for an administrator's.
    EXPECT_NE(ManifestOf(program).find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string::npos)
        << program;
    if (name == "korvel-converter") {
      EXPECT_EQ(IconSizes(program, L"MAINICON"), (std::vector<int>{16, 24, 32, 48, 256}));
      // Aware of each screen's DPI, so that a second screen of another scale does not stretch it.
      EXPECT_NE(ManifestOf(program).find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                                         "WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>"),
                std::string::npos);
    }
  }
}

TEST_F(Tbl2PdbWindowsTest, ReplacesAnExistingOutputTwiceInARow) {
  CopyFixture("friends.tbl");
  for (const char* kind : {"birthday", "anniversary"}) {
    const CliResult run = Tbl2Pdb({"-k", kind, "friends.tbl"});
    EXPECT_EQ(run.exitCode, 0U) << kind << ": " << run.err;
    EXPECT_TRUE(SameBytes(ReadDataFile("friends."s + kind + ".pdb"), ReadFile(dir.path() / "friends.pdb"))) << kind;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"friends.pdb", "friends.tbl"}));
  }
}

TEST_F(Tbl2PdbWindowsTest, RefusesTheSourceAsOutputInAnyOfItsSpellings) {
  CopyFixture("long source list.tbl");
  const fs::path source = dir.path() / "long source list.tbl";
  std::wstring shortName(MAX_PATH, L'\0');
  shortName.resize(::GetShortPathNameW(source.c_str(), shortName.data(), MAX_PATH));
  const std::string shortFileName = fs::path(shortName).filename().string();
  ASSERT_NE(shortFileName, "long source list.tbl");
  for (const std::string& spelling : {"LONG SOURCE LIST.TBL"s, shortFileName, ".\\long source list.tbl"s,
                                      (dir.path() / "x/../long source list.tbl").generic_string()}) {
    const CliResult run = Tbl2Pdb({"-o", spelling, "long source list.tbl"});
    EXPECT_EQ(run.exitCode, 1U) << spelling;
    EXPECT_EQ(run.err, "tbl2pdb: error: the output file \"" + spelling +
                           "\" is the source list itself; choose another output file\n");
    EXPECT_TRUE(SameBytes(ReadDataFile("friends.tbl"), ReadFile(source))) << spelling;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"long source list.tbl"});
  }
}

TEST_F(Tbl2PdbWindowsTest, FailuresNameTheFileAndWindowsReason) {
  CopyFixture("friends.tbl");
  fs::create_directory(dir.path() / "lists");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"lists"}, "cannot read the source list \"lists\": Is a directory"},
      {{"nope.tbl"}, "cannot open the source list \"nope.tbl\": " + SystemReason(ERROR_FILE_NOT_FOUND)},
      // No file name to take the database name from: what Windows says of the path comes first.
      {{"friends.tbl\\"}, "cannot open the source list \"friends.tbl\\\": " + SystemReason(ERROR_INVALID_NAME)},
      {{"-o", "lists", "friends.tbl"}, "cannot create the output file \"lists\": Is a directory"},
      {{"-o", "nothere\\x.pdb", "friends.tbl"},
       "cannot create the output file \"nothere\\x.pdb\": " + SystemReason(ERROR_PATH_NOT_FOUND)},
  };
  for (const auto& [args, message] : cases) {
    const CliResult run = Tbl2Pdb(args);
    EXPECT_EQ(run.exitCode, 1U) << message;
    EXPECT_EQ(run.err, "tbl2pdb: error: " + message + "\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"friends.tbl", "lists"}));
  }
}

// A file that another program holds open, or that is marked read-only: a
// clear error, the old file as it was, and nothing of ours left behind.
TEST_F(Tbl2PdbWindowsTest, FilesThatOthersHoldOrThatAreReadOnly) {
  CopyFixture("friends.tbl");
  const fs::path output = dir.path() / "friends.pdb";
  test::WriteFile(output, "previous");
  const std::vector<std::string> names = {"friends.pdb", "friends.tbl"};

  ASSERT_TRUE(::SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_READONLY));
  CliResult run = Tbl2Pdb({"friends.tbl"});
  EXPECT_EQ(run.exitCode, 1U);
  EXPECT_EQ(run.err, "tbl2pdb: error: the output file \"friends.pdb\" is read-only\n");
  EXPECT_EQ(ReadFile(output), "previous");
  EXPECT_EQ(dir.Names(), names);
  ASSERT_TRUE(::SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_NORMAL));

  // Open as an editor holds a file: others may read it, but not move it away.
  HANDLE held = ::CreateFileW(output.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  run = Tbl2Pdb({"friends.tbl"});
  ::CloseHandle(held);
  EXPECT_EQ(run.exitCode, 1U);
  EXPECT_EQ(run.err.rfind("tbl2pdb: error: cannot replace the output file \"friends.pdb\": ", 0), 0U) << run.err;
  EXPECT_EQ(ReadFile(output), "previous");
  EXPECT_EQ(dir.Names(), names);

  // A source that its writer holds without sharing.
  const fs::path source = dir.path() / "friends.tbl";
  held = ::CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  run = Tbl2Pdb({"friends.tbl"});
  ::CloseHandle(held);
  EXPECT_EQ(run.exitCode, 1U);
  EXPECT_EQ(run.err, "tbl2pdb: error: cannot open the source list \"friends.tbl\": " +
                         SystemReason(ERROR_SHARING_VIOLATION) + "\n");
  EXPECT_EQ(ReadFile(output), "previous");
}

// A list that an editor of today saves, from a file or standard input, gives
// the database of the Shift-JIS fixture; pdb2tbl.exe -e utf-8 writes it back.
TEST_F(Tbl2PdbWindowsTest, ListsInUtf8AndUtf16AsTheShiftJisList) {
  const std::string utf8 = cp932::ToUtf8(ReadDataFile("friends.tbl"));
  const std::u16string utf16 = cp932::Utf16FromUtf8(utf8);
  std::string utf16Bytes = "\xFF\xFE";
  for (const char16_t unit : utf16) utf16Bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  test::WriteFile(dir.path() / "utf8.tbl", "\xEF\xBB\xBF" + utf8);
  test::WriteFile(capture.path() / "utf16.tbl", utf16Bytes);
  const std::string expected = ReadDataFile("friends.birthday.pdb");

  CliResult run = Tbl2Pdb({"-v", "-n", "friends", "utf8.tbl"});
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  EXPECT_EQ(run.err,
            MonthWarning("utf8.tbl") +
                "read utf8.tbl as UTF-8 with a byte-order mark\nwrote utf8.pdb: 8 records, database friends\n");
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir.path() / "utf8.pdb")));
  run = Tbl2Pdb({"-v", "-n", "friends", "-o", "-", "-"}, capture.path() / "utf16.tbl");
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  EXPECT_EQ(run.err, MonthWarning("-") + "read - as UTF-16 little-endian\nwrote -: 8 records, database friends\n");
  EXPECT_TRUE(SameBytes(expected, run.out));

  run = Run(KORVEL_PDB2TBL, {"-e", "utf-8", "-o", "back.tbl", "utf8.pdb"});
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  run = Tbl2Pdb({"-n", "friends", "-o", "back.pdb", "back.tbl"});
  EXPECT_EQ(run.exitCode, 0U) << run.err;
  EXPECT_TRUE(SameBytes(expected, ReadFile(dir.path() / "back.pdb")));

  test::WriteFile(dir.path() / "emoji.tbl", "1975/08/25 xx \xF0\x9F\x98\x80\r\n");
  run = Tbl2Pdb({"emoji.tbl"});
  EXPECT_EQ(run.exitCode, 1U);
  EXPECT_EQ(run.err,
            "tbl2pdb: error: line 1 of the source list \"emoji.tbl\" holds \"😀\" (U+1F600), which code page 932 "
            "cannot hold\n");
  EXPECT_FALSE(fs::exists(dir.path() / "emoji.pdb"));
}

// A source is opened so that other programs may still read it: not exclusively.
TEST_F(Tbl2PdbWindowsTest, OpensTheSourceSharedWithOtherReaders) {
  CopyFixture("friends.tbl");
  const fs::path source = dir.path() / "friends.tbl";
  const HANDLE reader =
      ::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const CliResult run = Tbl2Pdb({"friends.tbl"});
  ::CloseHandle(reader);
  EXPECT_EQ(run.exitCode, 0U) << run.err;
}

}  // namespace
}  // namespace korvel
