// Contacts into lists: the dates read, the vCard content lines in any cut,
// the list a card file makes, and the refusals, each with its line.
#include "convert/import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/cp932.h"
#include "convert/error.h"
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

// Folding, CR LF, quoted-printable's soft breaks and the mark, cut between
// any two bytes, give the same list.
TEST(VcardImport, BlocksCutAnywhereGiveTheSameList) {
  const std::string cards = "\xEF\xBB\xBF" + ReadDataFile("contacts.vcf");
  for (std::size_t block = 1; block <= 7; ++block) {
    Importer importer(SourceFormat::Vcard, DataKind::Birthday, {}, "contacts.vcf");
    std::string list;
    for (std::size_t at = 0; at < cards.size(); at += block) {
      importer.Import(std::string_view(cards).substr(at, block), false, list);
    }
    importer.Import({}, true, list);
    EXPECT_TRUE(SameBytes(kContactBirthdays, list)) << "blocks of " << block;
  }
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

struct Refusal {
  std::string name;
  std::string card;
  std::string english;
  std::string japanese;
};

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
  test::TempDir dir;
  for (const Refusal& c : cases) {
    WriteFile(dir / "c.vcf", c.card);
    ConversionRequest request{.sourcePath = "c.vcf", .databaseName = "c", .outputPath = dir / "c.pdb"};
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
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"c.vcf"}) << c.name;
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
}

}  // namespace
}  // namespace korvel
