// A database read back from its file and written as a list, converted again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/format/list_writer.h"
#include "convert/format/pdb_reader.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// The promise of the list: converted again with the same kind and name, it
// gives the same database, byte for byte.
TEST(WriteSourceList, ConvertsBackIntoTheSameDatabase) {
  std::vector<fs::path> lists = {test::DataPath("friends.tbl"), fs::path(KORVEL_SOURCE_DIR) / "examples/friends.tbl"};
  for (const auto& entry : fs::directory_iterator(fs::path(KORVEL_SOURCE_DIR) / "tests/fuzz/corpus/conversion")) {
    lists.push_back(entry.path());
  }
  const test::TempDir dir;
  for (const fs::path& list : lists) {
    for (const DataKind kind : {DataKind::Birthday, DataKind::Anniversary}) {
      SCOPED_TRACE(list.string() + (kind == DataKind::Birthday ? " birthday" : " anniversary"));
      Convert({list.string(), "\x97\x46\x92\x42", dir / "first.pdb", kind});
      const std::string pdb = test::ReadFile(dir / "first.pdb");
      const PdbDatabase db = ReadPdb(pdb);
      EXPECT_TRUE(db.AsTheConverterWrites());
      EXPECT_TRUE(UncarriedRecords(db).empty());
      test::StringSink written;
      WriteSourceList(written, db);
      test::WriteFile(dir / "back.tbl", written.bytes());
      Convert({dir / "back.tbl", db.header.name, dir / "second.pdb", kind});
      EXPECT_TRUE(test::SameBytes(pdb, test::ReadFile(dir / "second.pdb")));
    }
  }
}

// A database file far larger than the pieces a reading takes and than the
// list's buffer, and then with a last record longer than a piece: every record
// comes through both readings whole.
TEST(ConvertToList, ReadsADatabaseLargerThanItsBuffers) {
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "1975/08/25 xx NAME" + std::to_string(i) + "\n";
  const test::TempDir dir;
  test::WriteFile(dir / "long.tbl", lines);
  Convert({dir / "long.tbl", "long", dir / "long.pdb", DataKind::Birthday});
  ConvertToList({.databasePath = dir / "long.pdb", .outputPath = dir / "back.tbl"});
  const std::string heading = "# Korvel birthday database \"long\"\n";
  EXPECT_TRUE(test::SameBytes(heading + lines, test::ReadFile(dir / "back.tbl")));

  // The last record runs to the end of the file.
  std::string pdb = test::ReadFile(dir / "long.pdb");
  pdb.insert(pdb.size() - 1, std::string(40000, 'L'));
  test::WriteFile(dir / "wide.pdb", pdb);
  const ListResult forced = ConvertToList(
      {.databasePath = dir / "wide.pdb", .outputPath = dir / "wide.tbl", .policy = UncarriedPolicy::LeaveOut});
  ASSERT_EQ(forced.uncarried.size(), 1U);
  EXPECT_EQ(forced.uncarried[0].index, 19999U);
  EXPECT_EQ(forced.uncarried[0].textBytes, 40009U);
  const std::string allButLast = lines.substr(0, lines.rfind('\n', lines.size() - 2) + 1);
  EXPECT_TRUE(test::SameBytes(heading + allButLast, test::ReadFile(dir / "wide.tbl")));
}

TEST(DescribeDatabaseFile, NamesAFileThatCannotBeRead) {
  const test::TempDir dir;
  try {
    DescribeDatabaseFile(dir / "missing.pdb");
    ADD_FAILURE() << "read without complaint";
  } catch (const ConvertError& error) {
    EXPECT_EQ(error.what(), "cannot open the database \"" + dir / "missing.pdb" + "\": No such file or directory");
  }
  try {
    DescribeDatabaseFile(dir.path().string());
    ADD_FAILURE() << "read without complaint";
  } catch (const ConvertError& error) {
    EXPECT_EQ(error.what(), "cannot read the database \"" + dir.path().string() + "\": Is a directory");
  }
}

}  // namespace
}  // namespace korvel
