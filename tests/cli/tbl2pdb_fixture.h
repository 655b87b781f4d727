#pragma once
// What the tests of tbl2pdb share: the fixture that runs the real program in a
// folder of its own, and what several subjects expect of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_files.h"

namespace korvel::test {

namespace fs = std::filesystem;
using CliResult = ProgramResult;

// What --list and -v say of friends.tbl's line 8, 1999/13/00, the file shown as `shown`.
inline std::string MonthWarning(const std::string& shown) {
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

// Stands for the database of friends.tbl in an expected file content.
inline const std::string kFriendsPdb = "<friends.birthday.pdb>";

inline std::string Expected(const std::string& content) {
  return content == kFriendsPdb ? ReadDataFile("friends.birthday.pdb") : content;
}

// The folder beside a run that changed nothing.
inline const std::vector<std::string> kUntouched = {"friends.tbl", "out.pdb"};

}  // namespace korvel::test
