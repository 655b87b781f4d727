#include "convert/format/export_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "convert/cp932.h"
#include "convert/to_database.h"
#include "convert/to_list.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

struct Entry {
  std::string_view date;  // as a list writes it
  std::string_view text;  // UTF-8
};

// What the exports hold: Latin and Japanese names, an unknown year, 29
// February with a year and without, the characters that vCard and iCalendar
// escape and CSV quotes, and a text that folds with a character of three
// bytes across the 75th octet.
constexpr Entry kEntries[] = {
    {"1975/08/25", "Emma"},
    {"1976/02/29", "山田太郎"},
    {"?\?\?\?/02/29", "閏日"},
    {"?\?\?\?/12/03", "田中"},
    {"1980/01/02", R"(Smith,John;"Jr"\x)"},
    {"2000/10/10", "とても長い名前の人でございまして、折り返しの境目にかかる文字を確かめます"},
};

std::string ListOf(DataKind kind) {
  std::string list = "# dates\n";
  for (const Entry& entry : kEntries) {
    list += std::string(entry.date) + (kind == DataKind::Anniversary ? " a " : " xx ") + std::string(entry.text) + "\n";
  }
  return *cp932::TryFromUtf8(list);
}

std::string DatabaseOf(DataKind kind, std::string_view name = "dates") {
  StringSink out;
  ListToDatabase(ListOf(kind), name, kind, out);
  return out.Take();
}

std::string Export(std::string_view database, ExportFormat format) {
  StringSink out;
  const ListOutcome outcome = DatabaseToList(database, "dates.pdb", {.format = format}, out);
  EXPECT_TRUE(outcome.written);
  return out.Take();
}

struct Fixture {
  DataKind kind;
  ExportFormat format;
  std::string_view file;
};

class Exports : public ::testing::TestWithParam<Fixture> {};

TEST_P(Exports, AreTheBytesOfTheirFixture) {
  const Fixture& c = GetParam();
  EXPECT_TRUE(test::SameBytes(test::ReadDataFile(c.file), Export(DatabaseOf(c.kind), c.format)));
}

INSTANTIATE_TEST_SUITE_P(
    EachFormatAndKind, Exports,
    ::testing::Values(Fixture{DataKind::Birthday, ExportFormat::ICalendar, "export.birthday.ics"},
                      Fixture{DataKind::Anniversary, ExportFormat::ICalendar, "export.anniversary.ics"},
                      Fixture{DataKind::Birthday, ExportFormat::VCard, "export.birthday.vcf"},
                      Fixture{DataKind::Anniversary, ExportFormat::VCard, "export.anniversary.vcf"},
                      Fixture{DataKind::Birthday, ExportFormat::Csv, "export.birthday.csv"},
                      Fixture{DataKind::Anniversary, ExportFormat::Csv, "export.anniversary.csv"}));

// Every physical line holds at most 75 octets and whole UTF-8 characters, and
// the lines unfold to the line that was folded, for texts of every length
// with characters of one, two and three bytes at every place.
TEST(ExportWriter, FoldsAt75OctetsWithoutCuttingACharacter) {
  const std::string_view pieces[] = {"a", "\xC2\xA7", "\xE3\x81\x82"};  // a, §, あ
  for (const std::string_view piece : pieces) {
    for (std::size_t length = 1; length <= 100; ++length) {
      std::string text = "x";
      for (std::size_t i = 1; i < length; ++i) text += piece;
      const std::string list = "1975/08/25 xx " + *cp932::TryFromUtf8(text) + "\n";
      StringSink db;
      ListToDatabase(list, "f", DataKind::Birthday, db);
      const std::string ics = Export(db.bytes(), ExportFormat::ICalendar);
      std::string unfolded;
      std::size_t start = 0;
      while (start < ics.size()) {
        const std::size_t end = ics.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string_view line = std::string_view(ics).substr(start, end - start);
        ASSERT_LE(line.size(), 75U) << length << ": " << line;
        ASSERT_TRUE(cp932::Utf16FromUtf8(line).find(u'\uFFFD') == std::u16string::npos) << length << ": " << line;
        if (line.starts_with(' ')) {
          unfolded += line.substr(1);
        } else {
          unfolded += '\n';
          unfolded += line;
        }
        start = end + 2;
      }
      EXPECT_NE(unfolded.find("\nSUMMARY:" + text + "\n"), std::string::npos) << length;
    }
  }
}

// The same database gives the same UIDs; another name, other ones. DTSTAMP is
// the header's modification date, else its creation date, else 1904.
TEST(ExportWriter, UidsAndTheStampComeFromTheDatabase) {
  const auto uids = [](const std::string& ics) {
    std::vector<std::string> found;
    for (std::size_t at = ics.find("UID:"); at != std::string::npos; at = ics.find("UID:", at + 1)) {
      found.push_back(ics.substr(at, ics.find('\r', at) - at));
    }
    return found;
  };
  const std::string db = DatabaseOf(DataKind::Birthday);
  const std::vector<std::string> first = uids(Export(db, ExportFormat::ICalendar));
  ASSERT_EQ(first.size(), std::size(kEntries));
  EXPECT_EQ(first, uids(Export(db, ExportFormat::ICalendar)));
  for (std::size_t i = 1; i < first.size(); ++i) EXPECT_NE(first[i], first[0]);
  const std::vector<std::string> other = uids(Export(DatabaseOf(DataKind::Birthday, "other"), ExportFormat::ICalendar));
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NE(first[i], other[i]);

  const auto stamped = [&](std::uint32_t created, std::uint32_t modified) {
    std::string dated = db;
    for (int i = 0; i < 4; ++i) {
      dated[36 + i] = static_cast<char>(created >> (24 - 8 * i));
      dated[40 + i] = static_cast<char>(modified >> (24 - 8 * i));
    }
    const std::string ics = Export(dated, ExportFormat::ICalendar);
    const std::size_t at = ics.find("DTSTAMP:");
    return ics.substr(at, ics.find('\r', at) - at);
  };
  // 3786912000 seconds after 1904 began: 2024-01-01 00:00:00; a day and 3661 s more.
  EXPECT_EQ(stamped(0, 0), "DTSTAMP:19040101T000000Z");
  EXPECT_EQ(stamped(3786912000U, 0), "DTSTAMP:20240101T000000Z");
  EXPECT_EQ(stamped(3786912000U, 3786912000U + 86400 + 3661), "DTSTAMP:20240102T010101Z");
}

struct Refused {
  std::string_view year;
  std::uint8_t month;
  std::uint8_t day;
  std::string_view text;  // code page 932
  LineObstacle obstacle;
  std::size_t position;
};

class RecordsNoEntryCarries : public ::testing::TestWithParam<Refused> {};

TEST_P(RecordsNoEntryCarries, AreNamedWithTheReason) {
  const Refused& c = GetParam();
  PdbRecord record;
  std::copy(c.year.begin(), c.year.end(), record.year.begin());
  record.month = c.month;
  record.day = c.day;
  record.text = c.text;
  record.offset = 99;
  const std::optional<UncarriedRecord> why = WhyNoEntryCarries(record, 7);
  ASSERT_TRUE(why);
  EXPECT_EQ(why->index, 7U);
  EXPECT_EQ(why->offset, 99U);
  EXPECT_EQ(why->obstacle, c.obstacle);
  EXPECT_EQ(why->position, c.position);
}

INSTANTIATE_TEST_SUITE_P(DatesAndTexts, RecordsNoEntryCarries,
                         ::testing::Values(Refused{"19?5", 8, 25, "A", LineObstacle::YearNotDigits, 0},
                                           Refused{"0000", 8, 25, "A", LineObstacle::YearNotDigits, 0},
                                           Refused{"?975", 8, 25, "A", LineObstacle::YearNotDigits, 0},
                                           Refused{"1975", 2, 29, "A", LineObstacle::NoSuchDay, 0},
                                           Refused{"1900", 2, 29, "A", LineObstacle::NoSuchDay, 0},
                                           Refused{"1975", 13, 1, "A", LineObstacle::NoSuchDay, 0},
                                           Refused{"1975", 0, 1, "A", LineObstacle::NoSuchDay, 0},
                                           Refused{"1975", 4, 31, "A", LineObstacle::NoSuchDay, 0},
                                           Refused{"1975", 165, 165, "A", LineObstacle::NoSuchDay, 0},
                                           Refused{"1975", 8, 0, "A", LineObstacle::NoSuchDay, 0},
                                           Refused{"1975", 8, 25, "AB\x01", LineObstacle::TextControlByte, 2},
                                           Refused{"1975", 8, 25, "\x88\x9F\x7F", LineObstacle::TextControlByte, 2},
                                           Refused{"1975", 8, 25, "\x88\x9F\x81", LineObstacle::TextNotCodePage, 2},
                                           Refused{"1975", 8, 25, "A\x85\x40", LineObstacle::TextNotCodePage, 1}));

// The trail byte of a character is no control nor the start of a fault, and
// the days that are: 29 February of a leap year, known or not, the last of
// each month.
TEST(WhyNoEntryCarries, TakesEveryDayAndTextOfTheCodePage) {
  PdbRecord record;
  record.text = "\x88\x9F\x83\x40";  // two characters whose trail bytes are "\x9F" and "@"
  for (const auto& [year, month, day] :
       {std::tuple{"2000", 2, 29}, std::tuple{"?\?\?\?", 2, 29}, std::tuple{"1975", 1, 31}, std::tuple{"1975", 12, 31},
        std::tuple{"0001", 4, 30}}) {
    std::copy(year, year + 4, record.year.begin());
    record.month = static_cast<std::uint8_t>(month);
    record.day = static_cast<std::uint8_t>(day);
    EXPECT_FALSE(WhyNoEntryCarries(record, 0)) << year << "/" << month << "/" << day;
  }
}

}  // namespace
}  // namespace korvel
