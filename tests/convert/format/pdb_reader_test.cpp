#include "convert/format/pdb_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/messages/pdb_faults.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

using namespace std::string_literals;

// Stores `value` big-endian in `count` bytes at `offset`.
void Put(std::string& bytes, std::size_t offset, std::uint32_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    bytes[offset + i] = static_cast<char>((value >> (8 * (count - 1 - i))) & 0xFF);
  }
}

std::uint32_t Get(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// Moves every record `by` bytes on, as after inserting bytes before the first.
void ShiftRecords(std::string& bytes, std::uint32_t by) {
  const std::size_t count = static_cast<unsigned char>(bytes[77]);
  for (std::size_t k = 0; k < count; ++k) Put(bytes, 78 + 8 * k, Get(bytes, 78 + 8 * k) + by, 4);
}

std::string Birthdays() { return test::ReadDataFile("friends.birthday.pdb"); }

// The fixture holds 8 records, so its list ends at 142: records at 142 (TARO),
// 163, 184, 205, 231, 251, 275 and 292 (LAST); the file ends at 313.
TEST(ReadPdb, ReadsTheFixtureAsTheConverterWroteIt) {
  const std::string pdb = Birthdays();
  const PdbDatabase db = ReadPdb(pdb);
  EXPECT_EQ(db.header.name, "friends");
  EXPECT_EQ(db.kind, DataKind::Birthday);
  EXPECT_EQ(db.header.type + db.header.creator, "BthDKorv");
  EXPECT_EQ(db.fileBytes, 313U);
  ASSERT_EQ(db.records.size(), 8U);
  const PdbRecord& first = db.records.front();
  EXPECT_EQ(first.offset, 142U);
  EXPECT_EQ(std::string(first.year.data(), 4) + "/" + std::to_string(first.month) + "/" + std::to_string(first.day) +
                " " + std::string(first.text),
            "1975/8/25 TARO");
  EXPECT_EQ(db.records[2].year, (YearBytes{'?', '?', '?', '?'}));
  EXPECT_EQ(db.records[6].text, "");
  EXPECT_EQ(db.records.back().text, "LAST");
  EXPECT_TRUE(db.AsTheConverterWrites());
  EXPECT_EQ(ReadPdb(test::ReadDataFile("friends.anniversary.pdb")).kind, DataKind::Anniversary);
}

TEST(ReadPdb, EmptyDatabaseIsTheHeaderAlone) {
  std::string pdb = Birthdays().substr(0, 78);
  Put(pdb, 76, 0, 2);
  const PdbDatabase db = ReadPdb(pdb);
  EXPECT_TRUE(db.records.empty());
  EXPECT_TRUE(db.AsTheConverterWrites());
}

// What a handheld's backup carries and the converter never writes: the file is
// read all the same, and each difference is named.
TEST(ReadPdb, NamesWhereAValidFileDepartsFromTheConvertersOwn) {
  const std::string pdb = Birthdays();
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<WriterDeparture> departures;
  };
  std::vector<Case> cases;
  const auto changed = [&](const char* label, std::vector<WriterDeparture> departures, auto change) {
    std::string bytes = pdb;
    change(bytes);
    cases.push_back({label, bytes, std::move(departures)});
  };
  changed("empty name", {WriterDeparture::EmptyName}, [](std::string& b) { b.replace(0, 7, 7, '\0'); });
  changed("name tail", {WriterDeparture::BytesAfterName}, [](std::string& b) { b[20] = 'x'; });
  changed("version", {WriterDeparture::HeaderFieldsSet}, [](std::string& b) { Put(b, 34, 1, 2); });
  changed("seed", {WriterDeparture::HeaderFieldsSet}, [](std::string& b) { Put(b, 68, 9, 4); });
  changed("backup date", {WriterDeparture::DatesSet}, [](std::string& b) { Put(b, 44, 3786825600U, 4); });
  changed("record attributes", {WriterDeparture::RecordAttributes}, [](std::string& b) { b[78 + 8 * 3 + 4] = 0x40; });
  changed("unique ID", {WriterDeparture::UniqueIds}, [](std::string& b) { Put(b, 78 + 8 * 7 + 5, 0x123456, 3); });
  changed("unassigned", {WriterDeparture::UnassignedRecordBytes}, [](std::string& b) { b[142 + 15] = 1; });
  changed("gap", {WriterDeparture::GapAfterRecordList}, [](std::string& b) {
    b.insert(142, 2, '\0');
    ShiftRecords(b, 2);
  });
  changed("app info", {WriterDeparture::InfoBlocks, WriterDeparture::GapAfterRecordList}, [](std::string& b) {
    b.insert(142, 4, 'A');
    Put(b, 52, 142, 4);
    ShiftRecords(b, 4);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const PdbDatabase db = ReadPdb(c.bytes);
    EXPECT_EQ(db.departures, c.departures);
    ASSERT_EQ(db.records.size(), 8U);
    EXPECT_EQ(db.records.back().text, "LAST");
  }
}

struct DamageCase {
  const char* label;
  std::string bytes;
  std::string message;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

template <typename Change>
std::string Damaged(Change change) {
  std::string bytes = Birthdays();
  change(bytes);
  return bytes;
}

// The database as a shell that took it for Shift-JIS text writes it again in
// UTF-16: a double-byte character becomes one unit, any other byte one of its own.
std::string AsUtf16Text(const std::string& bytes, bool littleEndian) {
  std::string text = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  const auto put = [&](char high, char low) { text += littleEndian ? std::string{low, high} : std::string{high, low}; };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x81 && i + 1 < bytes.size()) {
      put('\x4E', bytes[++i]);
    } else {
      put('\0', bytes[i]);
    }
  }
  return text;
}

const std::string kUtf16Text =
    "the database \"friends.pdb\" is UTF-16 text (a byte-order mark, then a zero byte beside nearly every other "
    "byte): a shell wrote it again as text, as PowerShell's \">\" does; write the database with tbl2pdb -o FILE "
    "instead";

const std::string kDamaged = "the database \"friends.pdb\" is damaged at offset ";

class DamagedDatabases : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedDatabases, AreRefusedWithTheOffsetAndWhatIsWrong) {
  try {
    NamingTheFile("friends.pdb", [] { return ReadPdb(GetParam().bytes); });
    ADD_FAILURE() << "read without complaint";
  } catch (const PdbFormatError& error) {
    EXPECT_EQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedDatabases,
    ::testing::Values(
        DamageCase{"truncated_header", Birthdays().substr(0, 40),
                   "the database \"friends.pdb\" ends at offset 40, inside the 78-byte header of a Palm database"},
        DamageCase{"other_type", Damaged([](std::string& b) { b.replace(60, 8, "DATAmemo"); }),
                   "the database \"friends.pdb\" has type \"DATA\" and creator \"memo\" (offset 60); pdb2tbl reads "
                   "Korvel birthdays (\"BthD\") and anniversaries (\"AnvD\") of creator \"Korv\""},
        DamageCase{"other_kind_of_ours", Damaged([](std::string& b) { b.replace(60, 4, "DiaD"); }),
                   "the database \"friends.pdb\" has type \"DiaD\" and creator \"Korv\" (offset 60); pdb2tbl reads "
                   "Korvel birthdays (\"BthD\") and anniversaries (\"AnvD\") of creator \"Korv\""},
        DamageCase{"other_creator", Damaged([](std::string& b) { b.replace(64, 4, "\x01\"x\\"); }),
                   "the database \"friends.pdb\" has type \"BthD\" and creator \"\\x01\\x22x\\x5C\" (offset 60); "
                   "pdb2tbl reads Korvel birthdays (\"BthD\") and anniversaries (\"AnvD\") of creator \"Korv\""},
        DamageCase{"utf16_text_little_endian", AsUtf16Text(Birthdays(), true), kUtf16Text},
        DamageCase{"utf16_text_big_endian", AsUtf16Text(Birthdays(), false), kUtf16Text},
        DamageCase{"utf16_text_of_a_name_in_kanji",
                   AsUtf16Text(Damaged([](std::string& b) { b.replace(0, 31, std::string(30, '\x93') + 'x'); }), true),
                   kUtf16Text},
        DamageCase{"mark_before_bytes_that_are_no_text", Damaged([](std::string& b) {
                     b.replace(0, 2, "\xFF\xFE");
                     b.replace(60, 8, "DATAmemo");
                   }),
                   "the database \"friends.pdb\" has type \"DATA\" and creator \"memo\" (offset 60); pdb2tbl reads "
                   "Korvel birthdays (\"BthD\") and anniversaries (\"AnvD\") of creator \"Korv\""},
        DamageCase{"resource_database", Damaged([](std::string& b) { b[33] = 0x01; }),
                   "the database \"friends.pdb\" is a resource database (attributes 0x0001 at offset 32), not a "
                   "record database"},
        DamageCase{"name_without_zero", Damaged([](std::string& b) { b.replace(0, 32, 32, 'N'); }),
                   kDamaged + "0: the 32-byte name field holds no zero byte"},
        DamageCase{"chained_record_list", Damaged([](std::string& b) { Put(b, 72, 400, 4); }),
                   kDamaged + "72: it points to a further record list at offset 400, which a database file never "
                              "holds"},
        DamageCase{"count_larger_than_the_list", Damaged([](std::string& b) { Put(b, 76, 30, 2); }),
                   kDamaged + "76: the record list of 30 records ends at offset 318, past the end of the file at "
                              "offset 313"},
        DamageCase{"offset_inside_the_list", Damaged([](std::string& b) { Put(b, 78, 100, 4); }),
                   kDamaged + "78: record 0 starts at offset 100, inside the header and record list, which end at "
                              "offset 142"},
        DamageCase{"offset_outside_the_file", Damaged([](std::string& b) { Put(b, 86, 5000, 4); }),
                   kDamaged + "86: record 1 starts at offset 5000, outside the file, which ends at offset 313"},
        DamageCase{"offset_at_the_end_of_the_file", Damaged([](std::string& b) { Put(b, 134, 313, 4); }),
                   kDamaged + "134: record 7 starts at offset 313, outside the file, which ends at offset 313"},
        DamageCase{"offsets_descending", Damaged([](std::string& b) { Put(b, 94, 150, 4); }),
                   kDamaged + "94: record 2 starts at offset 150, not after record 1 at offset 163"},
        DamageCase{"offsets_repeated", Damaged([](std::string& b) { Put(b, 94, 163, 4); }),
                   kDamaged + "94: record 2 starts at offset 163, not after record 1 at offset 163"},
        DamageCase{"app_info_in_the_list", Damaged([](std::string& b) { Put(b, 52, 90, 4); }),
                   kDamaged + "52: the application info block at offset 90 does not lie between the end of the "
                              "record list at offset 142 and the first record at offset 142"},
        DamageCase{"sort_info_past_the_first_record", Damaged([](std::string& b) { Put(b, 56, 200, 4); }),
                   kDamaged + "56: the sort info block at offset 200 does not lie between the end of the record "
                              "list at offset 142 and the first record at offset 142"},
        DamageCase{"record_too_short", Damaged([](std::string& b) { Put(b, 86, 150, 4); }),
                   kDamaged + "142: record 0 is 8 bytes long; a record takes at least 17"},
        DamageCase{"wrong_marker", Damaged([](std::string& b) { b[163 + 6] = 'q'; }),
                   kDamaged + "169: record 1 is marked 0x71 where \"r\" belongs"},
        DamageCase{"record_without_its_zero_byte", Birthdays().substr(0, 312),
                   kDamaged + "308: the text of record 7 has no zero byte before the record ends at offset 312"},
        DamageCase{"zero_byte_inside_the_text", Damaged([](std::string& b) { b[142 + 17] = '\0'; }),
                   kDamaged + "160: record 0 goes on for 3 bytes after the zero byte that ends its text"},
        DamageCase{"zero_byte_inside_a_long_text",
                   Damaged([](std::string& b) { b.insert(312, "xxxxxxxxxxxx\0xxxxxxxx"s); }),
                   kDamaged + "325: record 7 goes on for 9 bytes after the zero byte that ends its text"},
        DamageCase{"bytes_after_the_last_record", Birthdays() + "xyz",
                   kDamaged + "313: record 7 goes on for 3 bytes after the zero byte that ends its text"},
        DamageCase{"too_large", std::string(kMaxPdbFileBytes + 1, '\0'),
                   "the database \"friends.pdb\" is larger than the 67108864 bytes that pdb2tbl reads"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.label); });

// A text is searched for a zero byte in blocks that may overlap: a zero at
// its start, middle or end is found at every length, and none is found where
// there is none.
TEST(ReadPdb, FindsAZeroByteAnywhereInATextOfAnyLength) {
  const std::string head = Birthdays().substr(0, 308);  // up to the last record's text
  for (std::size_t length = 1; length <= 80; ++length) {
    const std::string text(length, 'x');
    EXPECT_EQ(ReadPdb(head + text + '\0').records.back().text, text) << length;
    for (const std::size_t zero : {std::size_t{0}, length / 2, length - 1}) {
      std::string zeroed = text;
      zeroed[zero] = '\0';
      try {
        ReadPdb(head + zeroed + '\0');
        ADD_FAILURE() << "no zero found at " << zero << " of " << length;
      } catch (const PdbFaultFound& error) {
        EXPECT_EQ(error.detail().fault, PdbFault::BytesAfterText) << zero << " of " << length;
        EXPECT_EQ(error.detail().offset, 308 + zero + 1) << zero << " of " << length;
      }
    }
  }
}

TEST(ReadPdb, FaultsCarryTheirNumbers) {
  try {
    ReadPdb(Damaged([](std::string& b) { Put(b, 94, 150, 4); }));
    ADD_FAILURE() << "read without complaint";
  } catch (const PdbFaultFound& error) {
    const PdbFaultDetail& d = error.detail();
    EXPECT_EQ(d.fault, PdbFault::OffsetNotAscending);
    EXPECT_EQ(d.offset, 94U);
    EXPECT_EQ(d.record, 2U);
    EXPECT_EQ(d.value, 150U);
    EXPECT_EQ(d.low, 163U);
  }
}

}  // namespace
}  // namespace korvel
