#include "convert/to_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "convert/format/palm_db.h"
#include "convert/to_database.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

std::string DatabaseOf(std::string_view list) {
  StringSink out;
  ListToDatabase(list, "friends", DataKind::Birthday, out);
  return out.Take();
}

// Readings of bytes in memory, one database for the first reading and
// another for those after it, as a file that another program writes in between.
class Readings final : public DatabaseReadings {
 public:
  explicit Readings(std::string_view first, std::string_view later = {}, std::filesystem::path path = "f.pdb")
      : first_(first), later_(later.empty() ? first : later), path_(std::move(path)) {}
  const std::filesystem::path& path() const override { return path_; }
  PdbSummary Read(const RecordVisitor& visit) override {
    const std::string_view bytes = readings_++ == 0 ? first_ : later_;
    DatabaseBytes source(bytes);
    return NamingTheFile(path_, [&] { return ReadPdb(source, bytes.size(), visit); });
  }

 private:
  std::string_view first_;
  std::string_view later_;
  std::filesystem::path path_;
  int readings_ = 0;
};

// A list that the first reading drafts, or, without a draft, that a second
// reading writes, as into a pipe.
class ListInto final : public ListOutput {
 public:
  explicit ListInto(bool drafts) : drafts_(drafts) {}
  ByteSink* Draft() override { return drafts_ ? &draft : nullptr; }
  bool DraftIsWhole() const override { return drafts_; }
  ByteSink& Open() override { return second; }

  StringSink draft;
  StringSink second;

 private:
  bool drafts_;
};

TEST(DatabaseToList, BytesInMemoryGiveAListThatConvertsBack) {
  const std::string pdb = test::ReadDataFile("friends.birthday.pdb");
  StringSink list;
  const ListOutcome outcome = DatabaseToList(pdb, "friends.pdb", UncarriedPolicy::Refuse, list);
  EXPECT_TRUE(outcome.written);
  EXPECT_TRUE(outcome.uncarried.empty());
  EXPECT_EQ(outcome.database.header.name, "friends");
  EXPECT_EQ(outcome.database.header.recordCount, 8U);
  EXPECT_TRUE(list.bytes().starts_with("# Korvel birthday database \"friends\"\n1975/08/25 xx TARO\n"));
  EXPECT_TRUE(test::SameBytes(pdb, DatabaseOf(list.bytes())));
}

TEST(DatabaseToList, RecordsThatNoLineCarriesAreRefusedOrLeftOut) {
  std::string pdb = DatabaseOf("1975/08/25 xx TARO\n1980/01/02 xx HANAKO\n");
  pdb[pdb.size() - 4] = ' ';  // HANAKO becomes "HAN KO"
  StringSink refused;
  const ListOutcome none = DatabaseToList(pdb, "f.pdb", UncarriedPolicy::Refuse, refused);
  EXPECT_FALSE(none.written);
  EXPECT_EQ(refused.bytes(), "");
  ASSERT_EQ(none.uncarried.size(), 1U);
  EXPECT_EQ(none.uncarried[0].index, 1U);
  EXPECT_EQ(none.uncarried[0].obstacle, LineObstacle::TextStopByte);
  EXPECT_EQ(none.uncarried[0].position, 3U);

  StringSink forced;
  const ListOutcome rest = DatabaseToList(pdb, "f.pdb", UncarriedPolicy::LeaveOut, forced);
  EXPECT_TRUE(rest.written);
  EXPECT_EQ(rest.uncarried.size(), 1U);
  EXPECT_EQ(forced.bytes(), "# Korvel birthday database \"friends\"\n1975/08/25 xx TARO\n");
}

// A record's text is looked at once for a byte up to "#", in blocks that may
// overlap, a short one in the block that ends with it: a stop byte at its
// start, middle or end is found at every length, and a low byte that stops
// nothing ("!", a control) leaves the text carried.
TEST(DatabaseToList, FindsAStopByteAnywhereInATextOfAnyLength) {
  const std::string head = test::ReadDataFile("friends.birthday.pdb").substr(0, 308);  // up to the last text
  for (std::size_t length = 1; length <= 80; ++length) {
    for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      for (const char byte : {' ', '#', '!', '\x01'}) {
        std::string text(length, 'x');
        text[at] = byte;
        const std::string where = std::to_string(at) + " of " + std::to_string(length);
        StringSink list;
        const ListOutcome outcome = DatabaseToList(head + text + '\0', "f.pdb", UncarriedPolicy::LeaveOut, list);
        if (byte == ' ' || byte == '#') {
          ASSERT_EQ(outcome.uncarried.size(), 1U) << where;
          EXPECT_EQ(outcome.uncarried[0].obstacle, LineObstacle::TextStopByte) << where;
          EXPECT_EQ(outcome.uncarried[0].position, at) << where;
        } else {
          EXPECT_TRUE(outcome.uncarried.empty()) << where;
          EXPECT_TRUE(list.bytes().ends_with(" xx " + text + "\n")) << where;
        }
      }
    }
  }
}

// A record as the converter writes it is judged in blocks of its bytes and its
// line put in whole blocks, a short text's reaching back into its record; any
// other record is judged and written field by field. Both must give what a
// record built apart gives: years that do or do not start a line or hold a
// line feed, texts of every short length and about the longest a line holds,
// a stop byte or another low one at the start, middle and end, and records
// whose unassigned bytes are set (which the reading judges field by field).
TEST(DatabaseToList, EveryRecordComesOutAsItsLineAlone) {
  // A Shift-JIS lead byte starts no record line.
  const std::vector<std::string> years = {
      "1975",  "\?\?\?\?", "A975",  "\x82\xA0\x37\x35",        "\n975",
      "1\n75", "19\n5",    "197\n", std::string("7\0\0\0", 4), std::string("19\n\0", 4)};
  std::vector<std::string> texts;
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += i % 3 == 2 ? '\x93' : static_cast<char>('A' + i % 26);
    texts.push_back(text);
    for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      for (const char low : {' ', '#', '\t', '!', '\x01'}) {
        if (length == 0) continue;
        std::string marked = text;
        marked[at] = low;
        texts.push_back(marked);
      }
    }
  }
  for (std::size_t length = 620; length <= 630; ++length) texts.push_back(std::string(length, 'L'));
  for (const DataKind kind : {DataKind::Birthday, DataKind::Anniversary}) {
    std::vector<PdbRecord> apart;  // the records as built here, which the reading never judged
    for (const std::string& year : years) {
      for (const std::string& text : texts) {
        PdbRecord record;
        std::copy_n(year.begin(), 4, record.year.begin());
        record.month = static_cast<std::uint8_t>(apart.size() * 7);
        record.day = static_cast<std::uint8_t>(apart.size() * 13);
        if (year == std::string("19\n\0", 4)) record.month = record.day = TwoDigitValue(0, 0);
        record.text = text;
        apart.push_back(record);
      }
    }
    StringSink pdb;
    WriteDbHeader(pdb, static_cast<std::uint16_t>(2 * apart.size()), "mixed", kind);
    std::uint32_t offset = kHeaderBytes + kRecordEntryBytes * 2 * static_cast<std::uint32_t>(apart.size());
    for (int copy = 0; copy < 2; ++copy) {
      for (const PdbRecord& record : apart) {
        WriteRecordEntry(pdb, offset);
        offset += RecordBytes(record.text.size());
      }
    }
    std::string bytes = pdb.Take();
    for (int copy = 0; copy < 2; ++copy) {
      for (const PdbRecord& record : apart) {
        StringSink one;
        WriteRecord(one, record);
        std::string written = one.Take();
        if (copy == 1) written[kRecordFixedBytes - 1] = '\x01';  // an unassigned byte set
        bytes += written;
      }
    }
    ASSERT_EQ(offset, bytes.size());

    std::string expected =
        "# Korvel " + std::string(kind == DataKind::Birthday ? "birthday" : "anniversary") + " database \"mixed\"\n";
    std::vector<std::size_t> uncarried;
    for (int copy = 0; copy < 2; ++copy) {
      for (std::size_t k = 0; k < apart.size(); ++k) {
        if (WhyNoLineCarries(apart[k], k, kind)) {
          uncarried.push_back(copy * apart.size() + k);
        } else {
          expected += SourceLineFor(apart[k], kind);
        }
      }
    }
    SCOPED_TRACE(kind == DataKind::Birthday ? "birthday" : "anniversary");
    StringSink list;
    const ListOutcome outcome = DatabaseToList(bytes, "mixed.pdb", UncarriedPolicy::LeaveOut, list);
    EXPECT_TRUE(test::SameBytes(expected, list.bytes()));
    ASSERT_EQ(outcome.uncarried.size(), uncarried.size());
    for (std::size_t i = 0; i < uncarried.size(); ++i) {
      const std::size_t k = uncarried[i] % apart.size();
      const auto why = WhyNoLineCarries(apart[k], uncarried[i], kind);
      EXPECT_EQ(outcome.uncarried[i].index, uncarried[i]);
      EXPECT_EQ(outcome.uncarried[i].obstacle, why->obstacle) << uncarried[i];
      EXPECT_EQ(outcome.uncarried[i].position, why->position) << uncarried[i];
    }

    // The file's way: a reading in pieces that drafts the list, and a second one.
    Readings read(bytes, {}, "mixed.pdb");
    ListInto drafted(true);
    ReadBack(read, {.policy = UncarriedPolicy::LeaveOut}, drafted);
    EXPECT_TRUE(test::SameBytes(expected, drafted.draft.bytes()));
    ListInto second(false);
    ReadBack(read, {.policy = UncarriedPolicy::LeaveOut}, second);
    EXPECT_TRUE(test::SameBytes(expected, second.second.bytes()));
  }
}

TEST(DatabaseToList, ADamagedDatabaseWritesNothing) {
  std::string pdb = test::ReadDataFile("friends.birthday.pdb");
  pdb[142 + 6] = 'x';  // the first record's marker
  StringSink list;
  try {
    DatabaseToList(pdb, "bad.pdb", UncarriedPolicy::LeaveOut, list);
    FAIL() << "a damaged database was read";
  } catch (const PdbFormatError& error) {
    EXPECT_EQ(error.detail().fault, PdbFault::WrongMarker);
    EXPECT_EQ(error.detail().offset, 148U);
  }
  EXPECT_EQ(list.bytes(), "");
}

// The second reading finds another database than the first judged: as when
// another program wrote the file in between. Nothing of it may pass as the list.
TEST(ReadBack, ADatabaseThatChangedBetweenTheReadingsIsRefused) {
  const std::string first = DatabaseOf("1975/08/25 xx TARO\n1980/01/02 xx HANAKO\n");
  struct Case {
    const char* what;
    std::string second;
  };
  std::string spaced = first;
  spaced[spaced.size() - 4] = ' ';  // HANAKO becomes "HAN KO", as long as before
  std::string otherText = first;
  otherText[otherText.size() - 2] = 'A';  // HANAKA: the same layout, and still carried
  for (const Case& c : std::vector<Case>{
           {"a text that no line carries now", spaced},
           {"another text as long", otherText},
           {"a longer text", DatabaseOf("1975/08/25 xx TARO\n1980/01/02 xx HANAKOS\n")},
           {"a record more", DatabaseOf("1975/08/25 xx TARO\n1980/01/02 xx HANAKO\n1990/03/04 xx JIRO\n")},
           {"another name",
            [&] {
              StringSink out;
              ListToDatabase("1975/08/25 xx TARO\n1980/01/02 xx HANAKO\n", "others", DataKind::Birthday, out);
              return out.Take();
            }()},
       }) {
    SCOPED_TRACE(c.what);
    Readings read(first, c.second);
    ListInto list(false);
    try {
      ReadBack(read, {.policy = UncarriedPolicy::Refuse}, list);
      ADD_FAILURE() << "written: " << list.second.bytes();
    } catch (const ConvertError& error) {
      EXPECT_EQ(error.what(), std::string("the database \"f.pdb\" changed while being read"));
    }
  }
}

// The first reading drafts the list where it is to be written: whole with
// --force, and nothing past a record that no line carries without it.
TEST(ReadBack, DraftsTheListOnlyWhileItMayBeWritten) {
  std::string lines = "1975/08/25 xx TARO\n";
  for (int i = 0; i < 10000; ++i) lines += "1975/08/25 xx NAME" + std::to_string(i) + "\n";
  StringSink out;
  ListToDatabase(lines, "big", DataKind::Birthday, out);
  std::string pdb = out.Take();
  pdb[78 + 8 * 10001 + 16 + 2] = ' ';  // the first record's "TARO" made "TA O", which no line carries
  Readings read(pdb, {}, "big.pdb");
  ListInto refused(true);
  EXPECT_FALSE(ReadBack(read, {.policy = UncarriedPolicy::Refuse}, refused).written);
  EXPECT_EQ(refused.draft.bytes(), "");

  ListInto forced(true);
  EXPECT_TRUE(ReadBack(read, {.policy = UncarriedPolicy::LeaveOut}, forced).written);
  EXPECT_TRUE(test::SameBytes("# Korvel birthday database \"big\"\n" + lines.substr(lines.find('\n') + 1),
                              forced.draft.bytes()));
}

// An export takes the same road as the list: drafted, or written by a second
// reading, to the same bytes; a record that makes no entry left out with
// --force and refusing all of it without; a second reading that finds such a
// record where the first found none refuses the database.
TEST(ReadBack, ExportsTheSameWhetherDraftedOrReadTwice) {
  const std::string pdb = test::ReadDataFile("friends.birthday.pdb");  // record 4 is 1999/13/00
  for (const ExportFormat format : {ExportFormat::ICalendar, ExportFormat::VCard, ExportFormat::Csv}) {
    SCOPED_TRACE(static_cast<int>(format));
    Readings read(pdb, {}, "friends.pdb");
    ListInto refused(true);
    const ListOutcome none = ReadBack(read, {.policy = UncarriedPolicy::Refuse, .format = format}, refused);
    EXPECT_FALSE(none.written);
    ASSERT_EQ(none.uncarried.size(), 1U);
    EXPECT_EQ(none.uncarried[0].index, 4U);
    EXPECT_EQ(none.uncarried[0].obstacle, LineObstacle::NoSuchDay);
    EXPECT_EQ(refused.draft.bytes(), "");

    ListInto drafted(true);
    EXPECT_TRUE(ReadBack(read, {.policy = UncarriedPolicy::LeaveOut, .format = format}, drafted).written);
    ListInto second(false);
    EXPECT_TRUE(ReadBack(read, {.policy = UncarriedPolicy::LeaveOut, .format = format}, second).written);
    EXPECT_TRUE(test::SameBytes(drafted.draft.bytes(), second.second.bytes()));
    EXPECT_NE(drafted.draft.bytes().find("TARO"), std::string::npos);

    std::string changed = pdb;
    changed[142] = 14;  // the first record's month
    Readings readAgain(pdb, changed, "friends.pdb");
    ListInto again(false);
    EXPECT_THROW(ReadBack(readAgain, {.policy = UncarriedPolicy::LeaveOut, .format = format}, again), ConvertError);
  }
}

TEST(PalmDateOf, CountsSecondsFromTheStartOf1904) {
  EXPECT_FALSE(PalmDateOf(0));
  struct Case {
    std::uint32_t seconds;
    int year;
    unsigned month, day, hour, minute, second;
  };
  for (const Case& c : std::vector<Case>{{1, 1904, 1, 1, 0, 0, 1},
                                         {86400 * 60, 1904, 3, 1, 0, 0, 0},  // 1904 is a leap year
                                         {3786912000U, 2024, 1, 1, 0, 0, 0},
                                         {0xFFFFFFFFU, 2040, 2, 6, 6, 28, 15}}) {
    const std::optional<PalmDate> date = PalmDateOf(c.seconds);
    ASSERT_TRUE(date) << c.seconds;
    EXPECT_EQ(std::vector<unsigned>(
                  {static_cast<unsigned>(date->year), date->month, date->day, date->hour, date->minute, date->second}),
              std::vector<unsigned>({static_cast<unsigned>(c.year), c.month, c.day, c.hour, c.minute, c.second}))
        << c.seconds;
  }
}

}  // namespace
}  // namespace korvel
