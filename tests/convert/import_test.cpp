// Contacts into lists: the dates read, the vCard content lines and the CSV
// fields in any cut, the list a card file or an export makes, which file is
// taken for what, and the refusals, each with its line.
#include "convert/import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "convert/conversion.h"
#include "convert/cp932.h"
#include "convert/error.h"
#include "convert/format/csv.h"
#include "convert/format/dates.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using messages::Language;
using test::ReadDataFile;
using test::ReadFile;
using test::SameBytes;
using test::WriteFile;

std::string Cp932(std::string_view utf8) { return cp932::Encode(utf8).bytes; }

std::string Vcard(std::string_view lines) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + std::string(lines) + "END:VCARD\r\n";
}

std::string ListOf(std::string_view source, DataKind kind = DataKind::Birthday, const ImportOptions& options = {}) {
  return ImportedList(source, SourceFormat::Vcard, kind, options);
}

struct Refusal {
  std::string name;
  std::string card;
  std::string english;
  std::string japanese;
};

// Each source, converted from `name`, is refused in both languages, and
// nothing is written.
void ExpectRefusals(const std::vector<Refusal>& cases, const std::string& name);

struct DateCase {
  std::string_view text;
  DateOrder order;
  std::string_view year;  // empty: refused
  int month;
  int day;
  DateProblem problem = DateProblem::None;
};

TEST(ReadDateText, TakesTheFormsThatContactsAndCalendarsWrite) {
  const std::vector<DateCase> cases = {
      {"19750825", DateOrder::Unknown, "1975", 8, 25},
      {"1975-08-25", DateOrder::Unknown, "1975", 8, 25},
      {"--0825", DateOrder::Unknown, "????", 8, 25},
      {"--08-25", DateOrder::Unknown, "????", 8, 25},
      {"19750825T235959Z", DateOrder::Unknown, "1975", 8, 25},
      {"1975-08-25T23:59:59+09:00", DateOrder::Unknown, "1975", 8, 25},
      {"1975/8/25", DateOrder::Unknown, "1975", 8, 25},
      {" 1975/8/5 ", DateOrder::Unknown, "1975", 8, 5},
      {"1604-03-14", DateOrder::Unknown, "????", 3, 14},
      {"1900-07-04", DateOrder::Unknown, "????", 7, 4},
      {"8/25/1975", DateOrder::Unknown, "1975", 8, 25},
      {"25.08.1975", DateOrder::Unknown, "1975", 8, 25},
      {"04/04/1975", DateOrder::Unknown, "1975", 4, 4},
      {"03/04/1975", DateOrder::MonthFirst, "1975", 3, 4},
      {"03/04/1975", DateOrder::DayFirst, "1975", 4, 3},
      {"1975-02-30", DateOrder::Unknown, "1975", 2, 30},  // written as it stands; warned of elsewhere
      {"03/04/1975", DateOrder::Unknown, "", 0, 0, DateProblem::TwoWays},
      {"0/0/00", DateOrder::Unknown, "", 0, 0, DateProblem::Empty},
      {"", DateOrder::Unknown, "", 0, 0, DateProblem::Empty},
      {"circa 1800", DateOrder::Unknown, "", 0, 0, DateProblem::Unreadable},
      {"1975-13-01", DateOrder::Unknown, "", 0, 0, DateProblem::Unreadable},
      {"1975-08", DateOrder::Unknown, "", 0, 0, DateProblem::Unreadable},
      {"---25", DateOrder::Unknown, "", 0, 0, DateProblem::Unreadable},
      {"8/25/75", DateOrder::Unknown, "", 0, 0, DateProblem::Unreadable},
      {"1975/08-25", DateOrder::Unknown, "", 0, 0, DateProblem::Unreadable},
  };
  for (const DateCase& c : cases) {
    const ReadDate date = ReadDateText(c.text, c.order);
    EXPECT_EQ(date.problem, c.problem) << c.text;
    if (c.problem != DateProblem::None) continue;
    EXPECT_EQ(std::string_view(date.year.data(), 4), c.year) << c.text;
    EXPECT_EQ(date.month, c.month) << c.text;
    EXPECT_EQ(date.day, c.day) << c.text;
  }
}

// The lines of tests/data/contacts.vcf: Apple's omitted year and labelled
// anniversary, a 2.1 card in quoted-printable Shift-JIS with a soft break, a
// 4.0 card, Evolution's and KAddressBook's anniversaries, escapes, a folded
// photo and note.
const std::string kContactBirthdays = Cp932(
    "????"
    "/03/14 xx Emma\u3000Smith\n"
    "1975/08/25 xx 山田太郎\n"
    "????"
    "/02/29 xx 山田\u3000花子\n"
    "1990/01/02 xx John\u3000Smith,\u3000Jr.\n"
    "????"
    "/07/04 xx O'Brien\u3000\u30002\n");
const std::string kContactAnniversaries = Cp932(
    "2001/06/10 a Emma\u3000Smith\n"
    "2001/06/10 a 山田\u3000花子\n"
    "2005/05/05 a John\u3000Smith,\u3000Jr.\n"
    "1999/09/09 a O'Brien\u3000\u30002\n"
    "2012/11/22 a Ichiro\u3000Tanaka\n");

TEST(VcardImport, TheFixtureGivesItsDatesOfEitherKind) {
  const std::string cards = ReadDataFile("contacts.vcf");
  ImportCounts counts;
  EXPECT_TRUE(SameBytes(kContactBirthdays, ImportedList(cards, SourceFormat::Vcard, DataKind::Birthday, {}, &counts)));
  EXPECT_EQ(counts.taken, 5U);
  EXPECT_EQ(counts.withoutDate, 2U);
  EXPECT_TRUE(SameBytes(kContactAnniversaries, ListOf(cards, DataKind::Anniversary)));
}

// The lines of tests/data/calendar.ics: an all-day date, date-times in
// their own zone (TZID, Z, floating) never moved, a 29 February, a
// placeholder year, an escape and a fold; by their categories one event is a
// birthday, one an anniversary. A time zone's yearly rules, an alarm's
// summary and a to-do are no events.
const std::string kCalendarBirthdays = Cp932(
    "1975/08/25 xx 山田太郎\n"
    "1980/03/14 xx Emma\u3000Smith\n"
    "1990/01/01 xx Smith,\u3000John\u3000\u30002\u3000(golf\u3000club)\n"
    "2000/02/29 xx 山田花子\n"
    "????"
    "/07/04 xx O'Brien\n");
const std::string kCalendarAnniversaries = Cp932(
    "1980/03/14 a Emma\u3000Smith\n"
    "1990/01/01 a Smith,\u3000John\u3000\u30002\u3000(golf\u3000club)\n"
    "2000/02/29 a 山田花子\n"
    "????"
    "/07/04 a O'Brien\n"
    "2001/06/10 a 結婚記念日\n");

TEST(IcalendarImport, TheFixtureGivesItsYearlyEventsOfEitherKind) {
  const std::string events = ReadDataFile("calendar.ics");
  for (const auto& [kind, want] :
       {std::pair{DataKind::Birthday, kCalendarBirthdays}, std::pair{DataKind::Anniversary, kCalendarAnniversaries}}) {
    ImportCounts counts;
    EXPECT_TRUE(SameBytes(want, ImportedList(events, SourceFormat::Icalendar, kind, {}, &counts)));
    EXPECT_EQ(counts.taken, 5U);
    EXPECT_EQ(counts.notYearly, 2U);
    EXPECT_EQ(counts.withoutDate, 1U);  // the event whose category is of the other kind
    EXPECT_EQ(counts.withoutName, 1U);
  }
}

// Folding, CR LF, quoted-printable's soft breaks and the mark, cut between
// any two bytes, give the same list.
TEST(Import, BlocksCutAnywhereGiveTheSameList) {
  for (const auto& [format, file, want] : {std::tuple{SourceFormat::Vcard, "contacts.vcf", kContactBirthdays},
                                           std::tuple{SourceFormat::Icalendar, "calendar.ics", kCalendarBirthdays}}) {
    const std::string source = "\xEF\xBB\xBF" + ReadDataFile(file);
    for (std::size_t block = 1; block <= 7; ++block) {
      Importer importer(format, DataKind::Birthday, {}, file);
      std::string list;
      for (std::size_t at = 0; at < source.size(); at += block) {
        importer.Import(std::string_view(source).substr(at, block), false, list);
      }
      importer.Import({}, true, list);
      EXPECT_TRUE(SameBytes(want, list)) << file << " in blocks of " << block;
    }
  }
}

std::string Event(std::string_view lines) {
  return "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + std::string(lines) + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

TEST(IcalendarImport, EventsAsCalendarsWriteThem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Event("RRULE:FREQ=MONTHLY;INTERVAL=12\r\nDTSTART;VALUE=DATE:19750825\r\nSUMMARY:A\r\n"), ""},
      {Event("RRULE:INTERVAL=1;FREQ=YEARLY\r\nDTSTART;VALUE=DATE:19750825\r\nSUMMARY:A\r\n"), "1975/08/25 xx A\n"},
      {Event("RRULE:FREQ=YEARLY\r\nSUMMARY:A\r\n"), ""},
      {Event("RRULE:FREQ=YEARLY\r\nDTSTART;TZID=Asia/Tokyo:19751231T235959\r\nSUMMARY:  A \r\n"), "1975/12/31 xx A\n"},
      {"begin:vcalendar\nbegin:vevent\nsummary:A\\;B\\\\\ndtstart:19750825\nrrule:freq=yearly\nend:vevent\n",
       "1975/08/25 xx A;B\\\n"},
      // Cut off before its end: the event is not whole, so not taken.
      {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nRRULE:FREQ=YEARLY\r\nDTSTART:19750825\r\nSUMMARY:A\r\n", ""},
  };
  for (const auto& [events, list] : cases) {
    EXPECT_TRUE(SameBytes(Cp932(list), ImportedList(events, SourceFormat::Icalendar, DataKind::Birthday, {})))
        << events;
  }
}

TEST(IcalendarImport, RefusesWhatTheListCannotCarryWithItsLine) {
  const std::vector<Refusal> cases = {
      {"a summary not in UTF-8", Event("RRULE:FREQ=YEARLY\r\nDTSTART:19750825\r\nSUMMARY:\xFF\r\n"),
       "the summary of the event at line 2 of \"c.ics\" is not valid UTF-8: \"\\xFF\"",
       "「c.ics」の 2 行目の予定の件名は正しい UTF-8 ではありません: 「\\xFF」"},
      {"a start in no form read", Event("RRULE:FREQ=YEARLY\r\nSUMMARY:A\r\nDTSTART:tomorrow\r\n"),
       "line 5 of \"c.ics\": \"tomorrow\" is not a date that can be read",
       "「c.ics」の 5 行目: 「tomorrow」は読める日付ではありません"},
  };
  ExpectRefusals(cases, "c.ics");
}

TEST(VcardImport, NamesAndDatesAsCardsWriteThem) {
  struct Case {
    std::string name;
    std::string card;
    std::string list;  // UTF-8
    ImportOptions options{};
  };
  const std::vector<Case> cases = {
      {"N in the Latin order", Vcard("N:Smith;Emma;;;\r\nBDAY:1975-08-25\r\n"), "1975/08/25 xx Emma\u3000Smith\n"},
      {"an empty FN leaves it to N", Vcard("FN:\r\nN:Smith;Emma\r\nBDAY:1975-08-25\r\n"),
       "1975/08/25 xx Emma\u3000Smith\n"},
      {"FN wins over N after it", Vcard("FN:Em\r\nN:Smith;Emma\r\nBDAY:1975-08-25\r\n"), "1975/08/25 xx Em\n"},
      {"a line break in a name is never a new line", Vcard("FN:Emma\\nSmith\r\nBDAY:1975-08-25\r\n"),
       "1975/08/25 xx Emma\u3000Smith\n"},
      {"underscore",
       Vcard("FN:Emma Smith #1\r\nBDAY:1975-08-25\r\n"),
       "1975/08/25 xx Emma_Smith__1\n",
       {.space = SpaceChoice::Underscore}},
      {"keep",
       Vcard("FN:Emma\tSmith\r\nBDAY:1975-08-25\r\n"),
       "1975/08/25 xx Emma Smith\n",
       {.space = SpaceChoice::Keep}},
      {"a parameter value in quotes holds a colon", Vcard("BDAY;X-NOTE=\"a:b\":1975-08-25\r\nFN:A\r\n"),
       "1975/08/25 xx A\n"},
      {"lower-case names, LF alone", "begin:vcard\nfn:A\nbday:--1224\nend:vcard\n",
       "????"
       "/12/24 xx A\n"},
      {"a two-way date read as told",
       Vcard("FN:A\r\nBDAY:03/04/1975\r\n"),
       "1975/04/03 xx A\n",
       {.dateOrder = DateOrder::DayFirst}},
      {"a card without a name is passed over", Vcard("BDAY:1975-08-25\r\n"), ""},
      {"an unfolded photo is passed over",
       Vcard("PHOTO:data:image/jpeg;base64," + std::string(200000, 'A') + "\r\nFN:A\r\nBDAY:19750825\r\n"),
       "1975/08/25 xx A\n"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameBytes(Cp932(c.list), ListOf(c.card, DataKind::Birthday, c.options))) << c.name;
  }
}

// What cannot be carried is refused with its line, in both languages, and
// no database is written.
TEST(VcardImport, RefusesWhatTheListCannotCarryWithItsLine) {
  const std::vector<Refusal> cases = {
      {"a character outside code page 932", Vcard("FN:Emma \xF0\x9F\x98\x80\r\nBDAY:1975-08-25\r\n"),
       "the name \"Emma \xF0\x9F\x98\x80\" at line 1 of \"c.vcf\" holds \"\xF0\x9F\x98\x80\" (U+1F600), which code "
       "page 932 cannot hold",
       "「c.vcf」の 1 行目の名前「Emma \xF0\x9F\x98\x80」に、コードページ 932 で表せない文字「\xF0\x9F\x98\x80」"
       "(U+1F600) があります"},
      {"a date that reads two ways", Vcard("FN:A\r\nBDAY:03/04/1975\r\n"),
       "line 4 of \"c.vcf\": the date \"03/04/1975\" reads two ways; say which with --date-order mdy or dmy",
       "「c.vcf」の 4 行目: 日付「03/04/1975」は二通りに読めます。--date-order mdy または dmy で指定してください"},
      {"a date in no form read", Vcard("FN:A\r\nBDAY;VALUE=text:circa 1800\r\n"),
       "line 4 of \"c.vcf\": \"circa 1800\" is not a date that can be read",
       "「c.vcf」の 4 行目: 「circa 1800」は読める日付ではありません"},
      {"a name longer than a record holds", Vcard("FN:" + std::string(700, 'a') + "\r\nBDAY:1975-08-25\r\n"),
       "the name at line 1 of \"c.vcf\" is longer than the 625 bytes that a record holds: \"" + std::string(40, 'a') +
           "...\"",
       "「c.vcf」の 1 行目の名前は、レコードに入る 625 バイトより長いです: 「" + std::string(40, 'a') + "…」"},
      {"Shift-JIS that is not", Vcard("FN;CHARSET=SHIFT_JIS:\x82\r\nBDAY:1975-08-25\r\n"),
       "the card at line 1 of \"c.vcf\" says its name is Shift-JIS, but it is not: \"\\x82\"",
       "「c.vcf」の 1 行目のカードは名前を Shift-JIS としていますが、そうではありません: 「\\x82」"},
  };
  ExpectRefusals(cases, "c.vcf");
}

void ExpectRefusals(const std::vector<Refusal>& cases, const std::string& name) {
  test::TempDir dir;
  for (const Refusal& c : cases) {
    WriteFile(dir / name, c.card);
    ConversionRequest request{.sourcePath = name, .databaseName = "c", .outputPath = dir / "c.pdb"};
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    try {
      Convert(request);
      ADD_FAILURE() << c.name << ": converted";
    } catch (const ConvertError& error) {
      EXPECT_EQ(error.Describe(Language::English), c.english) << c.name;
      EXPECT_EQ(error.Describe(Language::Japanese), c.japanese) << c.name;
    }
    std::filesystem::current_path(here);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{name}) << c.name;
  }
}

// The database of a card file is the database of the list it makes, and
// the list is made once, before anything is written.
TEST(VcardImport, ConvertsAsTheListItMakes) {
  test::TempDir dir;
  fs::copy_file(test::DataPath("contacts.vcf"), dir / "contacts.vcf");
  WriteFile(dir / "contacts.tbl", kContactAnniversaries);
  for (const char* source : {"contacts.vcf", "contacts.tbl"}) {
    ConversionRequest request{.sourcePath = dir / source,
                              .databaseName = "contacts",
                              .outputPath = dir / (std::string(source) + ".pdb"),
                              .kind = DataKind::Anniversary};
    const ConversionResult result = Convert(request);
    EXPECT_EQ(result.records, 5U) << source;
  }
  EXPECT_TRUE(SameBytes(ReadFile(dir / "contacts.tbl.pdb"), ReadFile(dir / "contacts.vcf.pdb")));
}

TEST(DetectSourceFormat, ByTheFirstLineAfterAMarkElseAList) {
  EXPECT_EQ(DetectSourceFormat("BEGIN:VCARD\r\n", "a.tbl", FormatChoice::Auto), SourceFormat::Vcard);
  EXPECT_EQ(DetectSourceFormat("\xEF\xBB\xBF\r\nbegin:vcard\n", "a", FormatChoice::Auto), SourceFormat::Vcard);
  EXPECT_EQ(DetectSourceFormat("1975/08/25 xx BEGIN:VCARD\r\n", "a.vcf", FormatChoice::Auto), SourceFormat::List);
  EXPECT_EQ(DetectSourceFormat("BEGIN:VCARD\r\n", "a", FormatChoice::List), SourceFormat::List);
  EXPECT_EQ(DetectSourceFormat("\xEF\xBB\xBF"
                               "BEGIN:VCALENDAR\r\n",
                               "a.tbl", FormatChoice::Auto),
            SourceFormat::Icalendar);
  EXPECT_EQ(DetectSourceFormat("1975/08/25 xx A\r\n", "a.ics", FormatChoice::Icalendar), SourceFormat::Icalendar);
}

// Every field kept, a record as "line:field|field".
class Collected final : public CsvRecordHandler {
 public:
  std::size_t Keeps(std::size_t) override { return 8; }
  void Record(std::uint64_t line, std::span<const CsvField> fields) override {
    std::string record = std::to_string(line) + ":";
    for (const CsvField& field : fields) {
      record += std::string(field.text) + (field.cut ? "+" : "") + (&field == &fields.back() ? "" : "|");
    }
    records.push_back(record);
  }
  std::vector<std::string> records;
};

std::vector<std::string> RecordsOf(std::string_view bytes, std::size_t block, std::uint64_t* unclosed = nullptr) {
  Collected collected;
  CsvReader reader(collected);
  for (std::size_t at = 0; at < bytes.size(); at += block) reader.Read(bytes.substr(at, block));
  const std::uint64_t open = reader.Finish();
  if (unclosed) *unclosed = open;
  return collected.records;
}

TEST(CsvReader, SplitsFieldsAsRfc4180InAnyCut) {
  struct Case {
    std::string_view bytes;
    std::vector<std::string> records;
  };
  const std::vector<Case> cases = {
      {"a,b\r\nc,d\r\n", {"1:a|b", "2:c|d"}},
      {"a,b\nc", {"1:a|b", "2:c"}},
      {"a\rb\r\n\r\n\nc", {"1:a", "2:b", "5:c"}},
      {"\"a,b\",\"c\"\"d\"\r\n", {"1:a,b|c\"d"}},
      {"\"tw\r\nli\",x\r\ny", {"1:tw\r\nli|x", "3:y"}},
      {"\"\n\n\",x\ny", {"1:\n\n|x", "4:y"}},
      {",,\r\n", {"1:||"}},
      {"a,\n", {"1:a|"}},
      {"a\"b,\"c\"d", {"1:a\"b|cd"}},
      {" \"a\" ,b", {"1: \"a\" |b"}},
      {"\"\"", {"1:"}},
      {"123456789,x", {"1:12345678+|x"}},
  };
  for (const Case& c : cases) {
    for (std::size_t block = 1; block <= c.bytes.size(); ++block) {
      EXPECT_EQ(RecordsOf(c.bytes, block), c.records) << c.bytes << " in blocks of " << block;
    }
  }
}

TEST(CsvReader, TellsWhereAQuoteThatNeverClosesBegan) {
  std::uint64_t unclosed = 0;
  EXPECT_EQ(RecordsOf("a\r\nb,\"c\r\nd", 3, &unclosed), std::vector<std::string>{"1:a"});
  EXPECT_EQ(unclosed, 2U);
  RecordsOf("a,\"b\"", 1, &unclosed);
  EXPECT_EQ(unclosed, 0U);
}

std::string CsvListOf(std::string_view source, DataKind kind = DataKind::Birthday, const ImportOptions& options = {},
                      ImportCounts* counts = nullptr) {
  return ImportedList(source, SourceFormat::Csv, kind, options, counts);
}

struct FixtureCase {
  std::string file;
  DateOrder dateOrder;
  std::string birthdays;  // UTF-8
  std::string anniversaries;
  ImportCounts birthdayCounts;
};

// Google's export (UTF-8), Outlook's in English (UTF-8 with its mark, month
// first) and in Japanese (code page 932, whose bytes stay as they are).
TEST(CsvImport, TheExportsGiveTheirDatesOfEitherKind) {
  const std::vector<FixtureCase> cases = {
      {"google.csv",
       DateOrder::Unknown,
       "1975/08/25 xx Emma\u3000Smith\n"
       "????"
       "/02/29 xx 山田太郎\n"
       "????"
       "/07/04 xx John\u3000Paul\u3000Smith\n",
       "2001/06/10 a Emma\u3000Smith\n"
       "1999/09/09 a 山田太郎\n"
       "2012/11/22 a Ichiro\u3000Tanaka\n",
       {.taken = 3, .withoutDate = 2}},
      {"outlook.csv",
       DateOrder::MonthFirst,
       "1975/08/25 xx Emma\u3000Smith\n"
       "1960/12/03 xx 高橋美咲\n",
       "2001/06/10 a Emma\u3000Smith\n",
       {.taken = 2, .withoutDate = 1}},
      {"outlook.ja.csv",
       DateOrder::Unknown,
       "1980/01/02 xx 山田花子\n"
       "1965/02/03 xx 鈴木一郎\n",
       "2001/06/10 a 山田花子\n",
       {.taken = 2, .withoutDate = 1}},
  };
  for (const FixtureCase& c : cases) {
    const ImportOptions options{.dateOrder = c.dateOrder};
    const std::string source = ReadDataFile(c.file);
    ImportCounts counts;
    EXPECT_TRUE(SameBytes(Cp932(c.birthdays), CsvListOf(source, DataKind::Birthday, options, &counts))) << c.file;
    EXPECT_EQ(counts.taken, c.birthdayCounts.taken) << c.file;
    EXPECT_EQ(counts.withoutDate, c.birthdayCounts.withoutDate) << c.file;
    EXPECT_TRUE(SameBytes(Cp932(c.anniversaries), CsvListOf(source, DataKind::Anniversary, options))) << c.file;
    for (std::size_t block = 1; block <= 5; ++block) {
      Importer importer(SourceFormat::Csv, DataKind::Birthday, options, c.file);
      std::string list;
      for (std::size_t at = 0; at < source.size(); at += block) {
        importer.Import(std::string_view(source).substr(at, block), false, list);
      }
      importer.Import({}, true, list);
      EXPECT_TRUE(SameBytes(Cp932(c.birthdays), list)) << c.file << " in blocks of " << block;
    }
  }
}

TEST(CsvImport, NamesAndDatesAsFilesWriteThem) {
  struct Case {
    std::string name;
    std::string source;
    std::string list;  // UTF-8
    ImportOptions options{};
  };
  const std::vector<Case> cases = {
      {"two columns without a header", "1975-08-25,Emma Smith\n--12-24,\"Smith, John\"\n",
       "1975/08/25 xx Emma\u3000Smith\n????"
       "/12/24 xx Smith,\u3000John\n"},
      {"two columns under a header", "Date,Name\r\n1975/8/25,山田太郎\r\n", "1975/08/25 xx 山田太郎\n"},
      {"a header that names its columns", "Name,Birthday\nEmma,1975-08-25\n", "1975/08/25 xx Emma\n"},
      {"Name before the parts",
       "Name,Given Name,Family Name,Birthday\nEm,Emma,Smith,1975-08-25\n,Emma,Smith,1975-08-26\n",
       "1975/08/25 xx Em\n1975/08/26 xx Emma\u3000Smith\n"},
      {"an event typed in any case",
       "Name,Event 1 - Type,Event 1 - Value\nA,anniversary,2001-06-10\nB,Other,2001-06-10\n", ""},
      {"the name's line break is never a new line", "Name,Birthday\n\"Emma\nSmith\",1975-08-25\n",
       "1975/08/25 xx Emma\u3000Smith\n"},
      {"underscore",
       "Name,Birthday\nEmma Smith #1,1975-08-25\n",
       "1975/08/25 xx Emma_Smith__1\n",
       {.space = SpaceChoice::Underscore}},
      {"UTF-8 found after lines of ASCII", "Name,Birthday\nEmma,1975-08-25\n高橋,1960-12-03\n",
       "1975/08/25 xx Emma\n1960/12/03 xx 高橋\n"},
      {"a date with two ways read as told",
       "Name,Birthday\nA,03/04/1975\n",
       "1975/04/03 xx A\n",
       {.dateOrder = DateOrder::DayFirst}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameBytes(Cp932(c.list), CsvListOf(c.source, DataKind::Birthday, c.options))) << c.name;
  }
  EXPECT_TRUE(SameBytes(Cp932("2001/06/10 a A\n"),
                        CsvListOf("Name,Event 1 - Type,Event 1 - Value\nA,anniversary,2001-06-10\nB,Other,2001-06-10\n",
                                  DataKind::Anniversary)));
  // Code page 932 decided by its first line above 0x7F; its bytes are taken as they stand.
  const std::string japanese = Cp932("名,姓,誕生日\n太郎,山田,1975/8/25\n");
  EXPECT_TRUE(SameBytes(Cp932("1975/08/25 xx 山田太郎\n"), CsvListOf(japanese)));
}

// What cannot be carried is refused with its line, in both languages, and
// no database is written.
TEST(CsvImport, RefusesWhatTheListCannotCarryWithItsLine) {
  const std::string noDateColumn =
      "the first line of \"c.csv\" names no column of dates (Birthday, Anniversary, Event 1 - Value, 誕生日 or "
      "記念日), and the file is not two columns of date and name";
  const std::vector<Refusal> cases = {
      {"a quote that never closes", "Name,Birthday\nA,1975-08-25\n\"B,1975-08-26\n",
       "line 3 of \"c.csv\": a field in quotes begins here and is never closed",
       "「c.csv」の 3 行目: ここで始まる引用符付きの項目が閉じられていません"},
      {"no date column", "Title,Company,Phone\na,b,c\n", noDateColumn,
       "「c.csv」の 1 行目には日付の列 (Birthday、Anniversary、Event 1 - Value、誕生日、記念日) がなく、日付と名前の 2 "
       "列のファイルでもありません"},
      {"a date that reads two ways", "Name,Notes,Birthday\nA,\"x\ny\",03/04/1975\n",
       "line 3 of \"c.csv\": the date \"03/04/1975\" reads two ways; say which with --date-order mdy or dmy",
       "「c.csv」の 3 行目: 日付「03/04/1975」は二通りに読めます。--date-order mdy または dmy で指定してください"},
      {"broken UTF-8 after UTF-8", "Name,Birthday\n高橋,1960-12-03\n\x82\xA0,1975-08-25\n",
       "line 3 of \"c.csv\": the name \"\\x82\\xA0\" is not valid UTF-8, which the file was found to be in",
       "「c.csv」の 3 行目: 名前「\\x82\\xA0」は、このファイルの文字コードと判断した UTF-8 として正しくありません"},
      {"broken Shift-JIS after Shift-JIS", "Name,Birthday\n\x8D\x82\x8B\xB4,1960-12-03\n\x82,1975-08-25\n",
       "line 3 of \"c.csv\": the name \"\\x82\" is not Shift-JIS (code page 932), which the file was found to be in",
       "「c.csv」の 3 行目: 名前「\\x82」は、このファイルの文字コードと判断した Shift-JIS (コードページ 932) "
       "として正しくありません"},
      {"a character outside code page 932", "Name,Birthday\nZoë,1975-08-25\n",
       "the name \"Zoë\" at line 2 of \"c.csv\" holds \"ë\" (U+00EB), which code page 932 cannot hold",
       "「c.csv」の 2 行目の名前「Zoë」に、コードページ 932 で表せない文字「ë」(U+00EB) があります"},
  };
  ExpectRefusals(cases, "c.csv");
}

// The database of a CSV file is the database of the list it makes.
TEST(CsvImport, ConvertsAsTheListItMakes) {
  test::TempDir dir;
  fs::copy_file(test::DataPath("outlook.ja.csv"), dir / "outlook.ja.csv");
  WriteFile(dir / "outlook.tbl", Cp932("1980/01/02 xx 山田花子\n1965/02/03 xx 鈴木一郎\n"));
  // Told that the source is code page 932, a file named .csv is still looked at.
  for (const EncodingChoice encoding : {EncodingChoice::Auto, EncodingChoice::Cp932}) {
    for (const char* source : {"outlook.ja.csv", "outlook.tbl"}) {
      const ConversionResult result = Convert({.sourcePath = dir / source,
                                               .databaseName = "outlook",
                                               .outputPath = dir / (std::string(source) + ".pdb"),
                                               .encoding = encoding});
      EXPECT_EQ(result.records, 2U) << source;
    }
    EXPECT_TRUE(SameBytes(ReadFile(dir / "outlook.tbl.pdb"), ReadFile(dir / "outlook.ja.csv.pdb")));
  }
}

TEST(DetectSourceFormat, CsvByAHeaderThatNamesADateOrByItsName) {
  struct Case {
    std::string head;
    std::string path;
    SourceFormat format;
  };
  const std::vector<Case> cases = {
      {"First Name,Last Name,Birthday,Notes\r\n", "contacts.txt", SourceFormat::Csv},
      {"Name,Notes,Birthday\n3M,\"met\n2001\n1999/01/01 xx\",1975-08-25\n", "a", SourceFormat::Csv},
      {"Name,Notes,Birthday,Phone\n1975/08/25 xx TARO\n", "a", SourceFormat::List},
      {"\xEF\xBB\xBF\"Title\",\"First Name\",\"Anniversary\"\r\n", "a", SourceFormat::Csv},
      {Cp932("\"名\",\"姓\",\"誕生日\"\r\n"), "a", SourceFormat::Csv},
      {"Name,Event 1 - Type,Event 1 - Value\n", "a", SourceFormat::Csv},
      {"Name,Birthday\n1975/08/25 xx TARO\n", "a.csv", SourceFormat::List},
      {"1975-08-25,Emma\n", "a.CSV", SourceFormat::Csv},
      {"1975-08-25,Emma\n", "a.tbl", SourceFormat::List},
      {"Name,Phone\n", "a", SourceFormat::List},
      {"# Birthday,Anniversary\n", "a", SourceFormat::List},
      {"1,,,/08/25 xx a,Birthday\n", "a", SourceFormat::List},
      {std::string("\xFF\xFE"
                   "1\0,\0",
                   6),
       "a.csv", SourceFormat::List},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectSourceFormat(c.head, c.path, FormatChoice::Auto), c.format) << c.head;
  }
  EXPECT_EQ(DetectSourceFormat("1975/08/25 xx A\n", "a.tbl", FormatChoice::Csv), SourceFormat::Csv);
}

// No list of the project is taken for CSV, under its own name or, with its
// record lines, under a name that ends in .csv.
TEST(DetectSourceFormat, NoListIsTakenForCsv) {
  std::vector<fs::path> lists;
  for (const char* folder : {"tests/data", "examples", "tests/fuzz/corpus/conversion", "tests/fuzz/corpus/encoding",
                             "tests/fuzz/corpus/line_rules"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(KORVEL_SOURCE_DIR) / folder)) {
      if (entry.path().extension() == ".tbl" || std::string_view(folder).ends_with("line_rules")) {
        lists.push_back(entry.path());
      }
    }
  }
  ASSERT_GT(lists.size(), 30U);
  for (const fs::path& list : lists) {
    const std::string head = ReadFile(list).substr(0, kDetectionBytes);
    EXPECT_EQ(DetectSourceFormat(head, list, FormatChoice::Auto), SourceFormat::List) << list;
    const bool recordLines = head.find_first_of("0123456789?") == 0 || head.find("\n1") != std::string::npos ||
                             head.find("\n?") != std::string::npos;
    if (recordLines) {
      EXPECT_EQ(DetectSourceFormat(head, "list.csv", FormatChoice::Auto), SourceFormat::List) << list;
    }
  }
}

}  // namespace
}  // namespace korvel
