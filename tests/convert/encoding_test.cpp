#include "convert/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/cp932.h"
#include "convert/error.h"
#include "convert/format/byte_sink.h"
#include "convert/format/list_writer.h"
#include "convert/format/pdb_reader.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using messages::Language;
using test::ReadFile;
using test::SameBytes;
using test::WriteFile;

std::string Utf16(std::string_view utf8, bool bigEndian) {
  std::string bytes;
  const auto unit = [&](char32_t value) {
    const char high = static_cast<char>(value >> 8);
    const char low = static_cast<char>(value & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  };
  while (!utf8.empty()) {
    const auto [codePoint, length] = cp932::DecodeUtf8(utf8);
    if (codePoint >= 0x10000) {
      unit(0xD800 + ((codePoint - 0x10000) >> 10));
      unit(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    } else {
      unit(codePoint);
    }
    utf8.remove_prefix(length);
  }
  return bytes;
}

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kLittleEndianMark = "\xFF\xFE";
const std::string kBigEndianMark = "\xFE\xFF";

// Kanji, kana, half-width katakana, a "b"-flagged anniversary, CRLF and LF,
// a comment and a last line without a line feed.
std::string Cp932List() {
  return test::ReadDataFile("friends.tbl") +
         "# \x83\x81\x83\x82\r\n"
         "2001/02/03 b  \x8C\x8B\x8D\xA5\x8B\x4C\x94\x4F  \x82\xB3\x82\xAD\x82\xE7\n"
         "1999/12/31 xx \xB6\xC0\xB6\xC5#memo\n"
         "2020/02/29 xx \x82\xAA\x82\xCF";
}

struct DetectCase {
  const char* name;
  std::string head;
  bool wholeList;
  EncodingChoice choice;
  Detection expected;
};

TEST(DetectEncoding, ByMarkThenByTextThenCodePage932) {
  const std::string sjis = "1975/08/25 xx \x91\xBE\x98\x59\r\n";
  const std::string utf8 = "1975/08/25 xx 太郎\r\n";
  const auto A = EncodingChoice::Auto;
  const DetectCase cases[] = {
      {"UTF-8 mark", kUtf8Mark + "1975", false, A, {ListEncoding::Utf8, 3, false, false}},
      {"UTF-16 LE mark", kLittleEndianMark + "1\0"s, false, A, {ListEncoding::Utf16LittleEndian, 2, false, false}},
      {"UTF-16 BE mark", kBigEndianMark + "\0001"s, false, A, {ListEncoding::Utf16BigEndian, 2, false, false}},
      {"only a mark", kUtf8Mark, true, A, {ListEncoding::Utf8, 3, false, false}},
      {"UTF-8 text", utf8, true, A, {ListEncoding::Utf8, 0, true, false}},
      {"UTF-8 cut inside a character", utf8.substr(0, 16), false, A, {ListEncoding::Utf8, 0, true, false}},
      {"UTF-8 cut, but the list ends there", utf8.substr(0, 16), true, A, {ListEncoding::Cp932, 0, false, false}},
      {"Shift-JIS text", sjis, true, A, {ListEncoding::Cp932, 0, false, false}},
      {"half-width katakana", "\xB6\xC0\xB6\xC5\n", true, A, {ListEncoding::Cp932, 0, false, false}},
      {"UTF-8, then a byte that breaks it", utf8 + "\x82\xA0", false, A, {ListEncoding::Cp932, 0, false, false}},
      {"ASCII, the whole list", "1975/08/25 xx TARO\n", true, A, {ListEncoding::Cp932, 0, false, false}},
      {"ASCII so far", "1975/08/25 xx TARO\n", false, A, {ListEncoding::Cp932, 0, false, true}},
      {"empty", "", true, A, {ListEncoding::Cp932, 0, false, false}},
      {"told cp932, marked UTF-8",
       kUtf8Mark + utf8,
       true,
       EncodingChoice::Cp932,
       {ListEncoding::Cp932, 0, false, false}},
      {"told UTF-8, Shift-JIS", sjis, true, EncodingChoice::Utf8, {ListEncoding::Utf8, 0, false, false}},
      {"told UTF-8, marked", kUtf8Mark + sjis, true, EncodingChoice::Utf8, {ListEncoding::Utf8, 3, false, false}},
      // As iconv -t utf-16le writes it: the zeros of a record line's date give the order.
      {"UTF-16 LE, no mark",
       Utf16("# heading\r\n1975/08/25 xx 太郎\r\n", false),
       true,
       A,
       {ListEncoding::Utf16LittleEndian, 0, false, false}},
      {"UTF-16 BE, no mark",
       Utf16("\?\?\?\?/12/03 xx X\n", true),
       false,
       A,
       {ListEncoding::Utf16BigEndian, 0, false, false}},
      {"code page 932 with zero bytes in a date",
       "1975/08\x00"
       "25 xx TARO\n"s,
       true,
       A,
       {ListEncoding::Cp932, 0, false, false}},
      {"told UTF-16, no mark, LE",
       Utf16("19", false),
       true,
       EncodingChoice::Utf16,
       {ListEncoding::Utf16LittleEndian, 0, false, false}},
      {"told UTF-16, no mark, BE",
       Utf16("19", true),
       true,
       EncodingChoice::Utf16,
       {ListEncoding::Utf16BigEndian, 0, false, false}},
      {"told UTF-16, BE mark",
       kBigEndianMark + Utf16("19", true),
       true,
       EncodingChoice::Utf16,
       {ListEncoding::Utf16BigEndian, 2, false, false}},
  };
  for (const DetectCase& c : cases) {
    const Detection detected = DetectEncoding(c.head, c.wholeList, c.choice);
    EXPECT_EQ(detected.encoding, c.expected.encoding) << c.name;
    EXPECT_EQ(detected.markBytes, c.expected.markBytes) << c.name;
    EXPECT_EQ(detected.fromText, c.expected.fromText) << c.name;
    EXPECT_EQ(detected.undecided, c.expected.undecided) << c.name;
  }
}

// Every Shift-JIS list the project has, fixtures and fuzz seeds alike, and
// the lists that its database seeds give, is read as code page 932.
TEST(DetectEncoding, NoShiftJisListOfTheProjectIsTakenForUtf8) {
  const fs::path source = KORVEL_SOURCE_DIR;
  std::vector<std::string> lists = {ReadFile(source / "examples" / "friends.tbl"),
                                    ReadFile(source / "tests/fuzz/corpus/encoding/shift_jis.tbl")};
  for (const char* folder : {"tests/data", "tests/fuzz/corpus/conversion", "tests/fuzz/corpus/line_rules"}) {
    for (const auto& entry : fs::directory_iterator(source / folder)) {
      if (folder != "tests/data"s || entry.path().extension() == ".tbl") lists.push_back(ReadFile(entry.path()));
    }
  }
  for (const auto& entry : fs::directory_iterator(source / "tests/fuzz/corpus/pdb_reader")) {
    try {
      StringSink list;
      WriteSourceList(list, ReadPdb(ReadFile(entry.path())));
      lists.push_back(list.bytes());
    } catch (const PdbFaultFound&) {
      // A damaged seed gives no list.
    }
  }
  std::size_t withShiftJis = 0;
  for (const std::string& bytes : lists) {
    EXPECT_EQ(DetectEncoding(bytes, true).encoding, ListEncoding::Cp932) << bytes;
    const auto above7F = [](char byte) { return static_cast<unsigned char>(byte) > 0x7F; };
    withShiftJis += std::any_of(bytes.begin(), bytes.end(), above7F) ? 1 : 0;
  }
  EXPECT_GE(withShiftJis, 7U);
}

// Whatever the block sizes, the code page 932 is that of the whole text: no
// character, surrogate pair or kana and its sound mark is split.
TEST(ListTranscoder, GivesTheSameBytesForAnyCutIntoBlocks) {
  const std::string utf8 = "か\xE3\x82\x99き 太郎\r\nｶﾀ①\n";
  const std::string expected = *cp932::TryFromUtf8(utf8);
  struct Input {
    Detection detection;
    std::string bytes;
  };
  const Input inputs[] = {
      {{ListEncoding::Utf8, 3}, kUtf8Mark + utf8},
      {{ListEncoding::Utf16LittleEndian, 2}, kLittleEndianMark + Utf16(utf8, false)},
      {{ListEncoding::Utf16BigEndian, 0}, Utf16(utf8, true)},
  };
  for (const Input& input : inputs) {
    for (std::size_t block = 1; block <= input.bytes.size(); ++block) {
      ListTranscoder transcoder(input.detection, "list.tbl");
      std::string out;
      for (std::size_t at = 0; at <= input.bytes.size(); at += block) {
        const std::string_view raw = std::string_view(input.bytes).substr(at, block);
        const bool atEnd = at + block >= input.bytes.size();
        std::string turned(raw.size() + ListTranscoder::kMaxHeldBytes, '\0');
        out.append(turned.data(), transcoder.Transcode(raw, atEnd, turned.data()));
        if (atEnd) break;
      }
      EXPECT_TRUE(SameBytes(expected, out)) << "blocks of " << block;
    }
  }
}

// A refusal says the same however the reads cut the list, as a pipe's reads
// may stop anywhere: where UTF-8 breaks, the same bytes from there, also when
// a read ends just after stray bytes that follow a whole character; a sound
// mark that composes with nothing, with the character before it, also when a
// read begins with the mark, or ends within it after more kana and marks than
// wait whole for the next read.
TEST(ListTranscoder, RefusesAlikeForAnyCutIntoBlocks) {
  const struct {
    std::string list;
    std::string message;
  } cases[] = {
      {kUtf8Mark + "# 字\r\nｶ① \x82ｶ\xE3\x82\x9A\n",
       "line 2 of the source list \"list.tbl\" is not valid UTF-8: \"\\x82\\xEF\\xBD\\xB6\""},
      {kUtf8Mark + "# u\xE3\x82\x9A\n",
       "line 1 of the source list \"list.tbl\" holds \"u\xE3\x82\x9A\" (U+0075 U+309A), which code page 932 cannot "
       "hold"},
      {kUtf8Mark + "# 字\x82\x9Ax\n", "line 1 of the source list \"list.tbl\" is not valid UTF-8: \"\\x82\\x9A\\x78\""},
      {kUtf8Mark + "# か\xE3\x82\x99き\xE3\x82\x99き\xE3\x82\x9A\n",
       "line 1 of the source list \"list.tbl\" holds \"き\xE3\x82\x9A\" (U+304D U+309A), which code page 932 cannot "
       "hold"},
  };
  for (const auto& [list, message] : cases) {
    for (std::size_t block = 1; block <= list.size(); ++block) {
      ListTranscoder transcoder({ListEncoding::Utf8, 3}, "list.tbl");
      try {
        for (std::size_t at = 0; at < list.size(); at += block) {
          const std::string_view raw = std::string_view(list).substr(at, block);
          std::string turned(raw.size() + ListTranscoder::kMaxHeldBytes, '\0');
          transcoder.Transcode(raw, at + block >= list.size(), turned.data());
        }
        ADD_FAILURE() << "blocks of " << block << ": not refused";
      } catch (const ConvertError& error) {
        EXPECT_EQ(error.Describe(Language::English), message) << "blocks of " << block;
      }
    }
  }
}

class EncodingConversionTest : public ::testing::Test {
 protected:
  std::string Converted(std::string_view list, DataKind kind, EncodingChoice choice = EncodingChoice::Auto) {
    WriteFile(source(), list);
    ConversionRequest request{source(), "friends", output(), kind};
    request.encoding = choice;
    summary = Convert(request);
    return ReadFile(output());
  }
  std::string source() const { return dir / "list.tbl"; }
  std::string output() const { return dir / "list.pdb"; }

  test::TempDir dir;
  ConversionSummary summary;
};

TEST_F(EncodingConversionTest, EveryEncodingGivesTheDatabaseOfTheCodePage932List) {
  const std::string cp932 = Cp932List();
  const std::string utf8 = cp932::ToUtf8(cp932);
  ASSERT_EQ(cp932::TryFromUtf8(utf8), cp932);
  struct Case {
    const char* name;
    std::string bytes;
    EncodingChoice choice;
    ListEncoding read;
  };
  const auto A = EncodingChoice::Auto;
  const Case cases[] = {
      {"code page 932", cp932, A, ListEncoding::Cp932},
      {"code page 932, told", cp932, EncodingChoice::Cp932, ListEncoding::Cp932},
      {"UTF-8", utf8, A, ListEncoding::Utf8},
      {"UTF-8 with a mark", kUtf8Mark + utf8, A, ListEncoding::Utf8},
      {"UTF-8, told", utf8, EncodingChoice::Utf8, ListEncoding::Utf8},
      {"UTF-16 LE", kLittleEndianMark + Utf16(utf8, false), A, ListEncoding::Utf16LittleEndian},
      {"UTF-16 BE", kBigEndianMark + Utf16(utf8, true), A, ListEncoding::Utf16BigEndian},
      {"UTF-16 LE without a mark, told", Utf16(utf8, false), EncodingChoice::Utf16, ListEncoding::Utf16LittleEndian},
      {"UTF-16 LE without a mark", Utf16(utf8, false), A, ListEncoding::Utf16LittleEndian},
      {"UTF-16 BE without a mark", Utf16(utf8, true), A, ListEncoding::Utf16BigEndian},
      {"UTF-16 BE without a mark, told", Utf16(utf8, true), EncodingChoice::Utf16, ListEncoding::Utf16BigEndian},
      // The first block is ASCII; UTF-8 shows only after it.
      {"UTF-8 after 70000 bytes of ASCII", "#" + std::string(70000, 'c') + "\n" + utf8, A, ListEncoding::Utf8},
  };
  for (const DataKind kind : {DataKind::Birthday, DataKind::Anniversary}) {
    const std::string expected = Converted(cp932, kind, EncodingChoice::Cp932);
    const std::string expectedLate = Converted("#" + std::string(70000, 'c') + "\n" + cp932, kind);
    for (const Case& c : cases) {
      const bool late = c.bytes.front() == '#' && c.bytes[1] == 'c';
      EXPECT_TRUE(SameBytes(late ? expectedLate : expected, Converted(c.bytes, kind, c.choice))) << c.name;
      EXPECT_EQ(summary.encoding.encoding, c.read) << c.name;
    }
  }
}

TEST_F(EncodingConversionTest, AsciiListIsTheSameInEveryEncoding) {
  const std::string ascii = "1975/08/25 xx TARO\r\n# note\n2001/02/03 b  ABCDEFGHIJ HANAKO\n";
  const std::string expected = Converted(ascii, DataKind::Anniversary, EncodingChoice::Cp932);
  EXPECT_TRUE(SameBytes(expected, Converted(ascii, DataKind::Anniversary)));
  EXPECT_TRUE(SameBytes(expected, Converted(ascii, DataKind::Anniversary, EncodingChoice::Utf8)));
  EXPECT_TRUE(SameBytes(expected, Converted(Utf16(ascii, false), DataKind::Anniversary, EncodingChoice::Utf16)));
}

struct Refusal {
  const char* name;
  std::string bytes;
  EncodingChoice choice;
  const char* english;
  const char* japanese;
};

TEST_F(EncodingConversionTest, RefusesWhatCodePage932CannotHoldAndBrokenLists) {
  const std::string goodBlock = "1975/08/25 xx 太郎\n# " + std::string(70000, 'c') + "\n";
  const auto A = EncodingChoice::Auto;
  const Refusal refusals[] = {
      {"a character outside code page 932", "# x\n1975/08/25 xx 😀\n", A,
       "line 2 of the source list \"{list}\" holds \"😀\" (U+1F600), which code page 932 cannot hold",
       "変換元ファイル「{list}」の 2 行目に、コードページ 932 で表せない文字「😀」(U+1F600) があります"},
      {"a control character", "1975/08/25 xx A\xC2\x85\n", A,
       "line 1 of the source list \"{list}\" holds the control character U+0085, which code page 932 cannot hold",
       "変換元ファイル「{list}」の 1 行目に、コードページ 932 で表せない制御文字 U+0085 があります"},
      {"a sound mark with a kana it does not compose with", "1975/08/25 xx あ\xE3\x82\x9A\n", A,
       "line 1 of the source list \"{list}\" holds \"あ\xE3\x82\x9A\" (U+3042 U+309A), which code page 932 cannot hold",
       "変換元ファイル「{list}」の 1 行目に、コードページ 932 で表せない文字「あ\xE3\x82\x9A」(U+3042 U+309A) "
       "があります"},
      {"a sound mark at the start of a line", "1975/08/25 xx 太郎\n\xE3\x82\x9A\n", A,
       "line 2 of the source list \"{list}\" holds \"\xE3\x82\x9A\" (U+309A), which code page 932 cannot hold",
       "変換元ファイル「{list}」の 2 行目に、コードページ 932 で表せない文字「\xE3\x82\x9A」(U+309A) があります"},
      {"broken UTF-8 after a good first block", goodBlock + "2000/01/01 xx \x93\x63\x92\x86\n", A,
       "the source list \"{list}\" began as UTF-8, but line 3 is not valid UTF-8: \"\\x93\\x63\\x92\\x86\"",
       "変換元ファイル「{list}」は UTF-8 として始まりますが、3 行目は UTF-8 として不正です: "
       "「\\x93\\x63\\x92\\x86」"},
      {"Shift-JIS told UTF-8", "1975/08/25 xx \x91\xBE\n", EncodingChoice::Utf8,
       "line 1 of the source list \"{list}\" is not valid UTF-8: \"\\x91\\xBE\"",
       "変換元ファイル「{list}」の 1 行目は UTF-8 として不正です: 「\\x91\\xBE」"},
      {"a mark inside the text", kUtf8Mark + "1975/08/25 xx A\n" + kUtf8Mark + "1980/01/01 xx B\n", A,
       "line 2 of the source list \"{list}\" holds a byte-order mark (U+FEFF) inside the text, as where two lists "
       "were joined; remove it",
       "変換元ファイル「{list}」の 2 行目の途中に BOM (U+FEFF) "
       "があります。リストを連結すると生じます。削除してください"},
      {"odd-length UTF-16", kLittleEndianMark + Utf16("1975\n19", false) + "x", A,
       "the source list \"{list}\" is UTF-16, but its length is odd: line 2 ends in half a character",
       "変換元ファイル「{list}」は UTF-16 ですが、バイト数が奇数です: 2 行目が文字の途中で終わっています"},
      {"half a surrogate pair", kBigEndianMark + Utf16("1\n\n", true) + "\xD8\x3D" + Utf16("x", true), A,
       "line 3 of the source list \"{list}\" is not valid UTF-16: U+D83D is half of a pair and stands alone",
       "変換元ファイル「{list}」の 3 行目は UTF-16 として不正です: U+D83D はサロゲートペアの片方だけです"},
  };
  const auto filled = [&](std::string text) {
    const std::string list = ShownPath(source());
    return text.replace(text.find("{list}"), 6, list);
  };
  for (const Refusal& r : refusals) {
    WriteFile(source(), r.bytes);
    ConversionRequest request{source(), "friends", output(), DataKind::Birthday};
    request.encoding = r.choice;
    try {
      Convert(request);
      ADD_FAILURE() << r.name << ": converted";
    } catch (const ConvertError& error) {
      EXPECT_EQ(error.Describe(Language::English), filled(r.english)) << r.name;
      EXPECT_EQ(error.Describe(Language::Japanese), filled(r.japanese)) << r.name;
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"list.tbl"}) << r.name;
  }
}

}  // namespace
}  // namespace korvel
