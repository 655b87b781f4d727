#include "convert/cp932.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "convert/cp932_decode.h"
#include "convert/cp932_vector.h"
#include "convert/error.h"
#include "convert/text.h"

namespace korvel {
namespace {

using cp932::Problem;

// ASCII after a case: enough that a character before it is read eight bytes at a time.
const std::string kMoreText = " and more text";

struct EncodeCase {
  const char* utf8;
  std::string bytes;
};

// The contract on every platform: the code page's own characters, and the
// characters Japanese input methods on Linux and macOS give for the same marks.
TEST(Cp932, EncodesTheCodePageAndTheMarksOfOtherInputMethods) {
  const EncodeCase cases[] = {
      {"田中 Taro", "\x93\x63\x92\x86 Taro"},
      {"ｱﾟ", "\xB1\xDF"},
      {"①～", "\x87\x40\x81\x60"},
      {"ⅰ∵", "\xFA\x40\x81\xE6"},
      {"〜‖−¢£¬—", "\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA\x81\x5C"},
      {"¥‾", "\x5C\x7E"},
      {"\x7F", "\x7F"},
      {"か゛", "\x82\xA9\x81\x4A"},  // a spacing sound mark stays apart
      // A run of kana and kanji ends at a half-width kana, and at a kanji
      // that a sound mark follows.
      {"太郎ｶﾀ", "\x91\xBE\x98\x59\xB6\xC0"},
      {"田中か\u3099", "\x93\x63\x92\x86\x82\xAA"},
      {"", ""},
  };
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(cp932::TryFromUtf8(c.utf8), std::optional<std::string>(c.bytes)) << c.utf8;
    // Followed by more text, a kana or kanji takes the short way through the list.
    EXPECT_EQ(cp932::TryFromUtf8(c.utf8 + kMoreText), std::optional<std::string>(c.bytes + kMoreText)) << c.utf8;
  }
}

// A decomposed name, as macOS writes file names, gives the composed characters.
TEST(Cp932, ComposesKanaWithCombiningSoundMarks) {
  const EncodeCase cases[] = {
      {"か\u3099っこう", "\x82\xAA\x82\xC1\x82\xB1\x82\xA4"},  // がっこう
      {"ハ\u309Aン", "\x83\x70\x83\x93"},                      // パン
      {"ウ\u3099", "\x83\x94"},                                // ヴ
  };
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(cp932::TryFromUtf8(c.utf8), std::optional<std::string>(c.bytes)) << c.utf8;
    EXPECT_EQ(cp932::TryFromUtf8(c.utf8 + kMoreText), std::optional<std::string>(c.bytes + kMoreText)) << c.utf8;
  }
}

struct FaultCase {
  std::string utf8;
  Problem problem;
  std::size_t offset;
  std::size_t length;
};

TEST(Cp932, FindsTheFirstFaultInsteadOfWritingQuestionMarks) {
  const FaultCase cases[] = {
      {"x😀", Problem::NotInCodePage, 1, 4},
      {"う\u3099", Problem::NotInCodePage, 0, 6},  // ゔ is not in the code page
      {"xa\u3099", Problem::NotInCodePage, 1, 4},
      {"\u3099", Problem::NotInCodePage, 0, 3},
      {"\U000E0001", Problem::NotInCodePage, 0, 4},
      {"ab\xFF"
       "cd",
       Problem::NotUtf8, 2, 1},
      {"\xC0\xAF", Problem::NotUtf8, 0, 1},          // overlong "/"
      {"\xED\xA0\x80", Problem::NotUtf8, 0, 1},      // a surrogate
      {"\xE0\x80\xAF", Problem::NotUtf8, 0, 1},      // overlong "/" in three bytes
      {"\xE6\x97", Problem::NotUtf8, 0, 1},          // cut short
      {"\xF4\x90\x80\x80", Problem::NotUtf8, 0, 1},  // beyond U+10FFFF
      // After a run of kanji.
      {"田中太\xE6\x97", Problem::NotUtf8, 9, 1},
      {"田中太\u3094", Problem::NotInCodePage, 9, 3},  // ゔ
      {"田中太\uD55C", Problem::NotInCodePage, 9, 3},  // 한, led by ED as surrogates are
      {"田中太\xED\xA0\x80", Problem::NotUtf8, 9, 1},
  };
  for (const FaultCase& c : cases) {
    for (const std::string& utf8 : {c.utf8, c.utf8 + kMoreText}) {
      const cp932::Encoding encoding = cp932::Encode(utf8);
      EXPECT_EQ(encoding.problem, c.problem) << utf8;
      EXPECT_EQ(encoding.faultOffset, c.offset) << utf8;
      EXPECT_EQ(encoding.faultLength, c.length) << utf8;
      EXPECT_EQ(cp932::TryFromUtf8(utf8), std::nullopt) << utf8;
    }
  }
}

// The line feeds of what EncodeTo wrote, eight bytes at a time or one, give
// a refusal its line without another look at the text.
TEST(Cp932, EncodeToCountsTheLineFeedsItWrote) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"\n\n\n\n\n\n\n\n", 8},
      {"\n\x0B\n\x0B\n\x0B\n\x0B\n", 5},  // a borrow from a line feed would count the next byte
      {"田\n中\r\n太郎 abcdefgh\n", 3},
      {"1975/08/25 xx 太郎\n\xFF\n", 1},
  };
  for (const auto& [utf8, lineFeeds] : cases) {
    std::string out(utf8.size(), '\0');
    EXPECT_EQ(cp932::EncodeTo(utf8, out.data()).lineFeeds, lineFeeds) << utf8;
  }
}

// The scalar loop, and the vector path where this CPU has one.
std::vector<std::pair<const char*, cp932::RunEncoder>> EncoderPaths() {
  std::vector<std::pair<const char*, cp932::RunEncoder>> paths = {{"scalar", nullptr}};
  if (cp932::RunEncoder vector = cp932::VectorRunEncoder()) paths.emplace_back("vector", vector);
  return paths;
}

struct EncodedText {
  std::string bytes;
  cp932::Written written;
};

EncodedText EncodedWith(cp932::RunEncoder runs, const std::string& utf8) {
  std::string out(utf8.size(), '\0');
  const cp932::Written written = cp932::EncodeToWith(runs, utf8, out.data());
  out.resize(written.size);
  return {out, written};
}

// Turned where it lies, as EncodeTo allows.
EncodedText EncodedInPlace(cp932::RunEncoder runs, std::string utf8) {
  const cp932::Written written = cp932::EncodeToWith(runs, utf8, utf8.data());
  utf8.resize(written.size);
  return {utf8, written};
}

// Nine kana and kanji: a block of five that the vector path takes whole, and
// four more in the next, where the row's case follows them.
const std::string kRun = "田中太郎あいう漢字";
const std::string kRunBytes = "\x93\x63\x92\x86\x91\xBE\x98\x59\x82\xA0\x82\xA2\x82\xA4\x8A\xBF\x8E\x9A";

struct BlockCase {
  std::string utf8;
  std::string bytes;  // what comes before the fault, or all of it
  Problem problem;
  std::size_t offset;
  std::size_t length;
  std::size_t lineFeeds;
};

// Where a run of kana and kanji ends within a block of the vector path, both
// paths write the same bytes, stop at the same fault and count the same lines.
TEST(Cp932, EncodesAcrossTheBlocksOfTheVectorPathAsTheScalarLoopDoes) {
  const std::string tail = " and then some ASCII after it";
  const BlockCase cases[] = {
      {kRun + " x" + tail, kRunBytes + " x" + tail, Problem::None, 0, 0, 0},
      {"田中 太郎あ x 漢字" + tail, "\x93\x63\x92\x86 \x91\xBE\x98\x59\x82\xA0 x \x8A\xBF\x8E\x9A" + tail,
       Problem::None, 0, 0, 0},
      {kRun + "ｶﾀ" + tail, kRunBytes + "\xB6\xC0" + tail, Problem::None, 0, 0, 0},
      {"田中太郎§あいう漢字" + tail,
       "\x93\x63\x92\x86\x91\xBE\x98\x59\x81\x98\x82\xA0\x82\xA2\x82\xA4\x8A\xBF\x8E\x9A" + tail, Problem::None, 0, 0,
       0},
      {"田中太郎あ\nいう\r\n漢字\n" + kRun + tail,
       "\x93\x63\x92\x86\x91\xBE\x98\x59\x82\xA0\n\x82\xA2\x82\xA4\r\n\x8A\xBF\x8E\x9A\n" + kRunBytes + tail,
       Problem::None, 0, 0, 3},
      // A sound mark after the fifth character of a block, and after the second.
      {"田中太郎か\u3099" + kRun + tail, "\x93\x63\x92\x86\x91\xBE\x98\x59\x82\xAA" + kRunBytes + tail, Problem::None,
       0, 0, 0},
      {"田か\u3099太郎あいう" + tail, "\x93\x63\x82\xAA\x91\xBE\x98\x59\x82\xA0\x82\xA2\x82\xA4" + tail, Problem::None,
       0, 0, 0},
      // A spacing sound mark is a character of its own.
      {"田中太郎か゛いう漢字" + tail,
       "\x93\x63\x92\x86\x91\xBE\x98\x59\x82\xA9\x81\x4A\x82\xA2\x82\xA4\x8A\xBF\x8E\x9A" + tail, Problem::None, 0, 0,
       0},
      {kRun + "😀" + tail, kRunBytes, Problem::NotInCodePage, 27, 4, 0},
      {kRun + "\u3094" + tail, kRunBytes, Problem::NotInCodePage, 27, 3, 0},  // ゔ
      {"田中太郎う\u3099" + kRun + tail, "\x93\x63\x92\x86\x91\xBE\x98\x59\x82\xA4", Problem::NotInCodePage, 12, 6, 0},
      {"田中太\nあ\u309A" + kRun + tail, "\x93\x63\x92\x86\x91\xBE\n\x82\xA0", Problem::NotInCodePage, 10, 6, 1},
      {kRun + "\xE6\x97" + tail, kRunBytes, Problem::NotUtf8, 27, 1, 0},
      {"田中\n太郎\xED\xA0\x80" + kRun + tail, "\x93\x63\x92\x86\n\x91\xBE\x98\x59", Problem::NotUtf8, 13, 1, 1},
      {"田中太郎\xE0\x82\xA7" + kRun + tail, "\x93\x63\x92\x86\x91\xBE\x98\x59", Problem::NotUtf8, 12, 1,
       0},  // overlong §
      {"田中太郎あ\xFF" + kRun + tail, "\x93\x63\x92\x86\x91\xBE\x98\x59\x82\xA0", Problem::NotUtf8, 15, 1, 0},
  };
  for (const auto& [name, runs] : EncoderPaths()) {
    for (const BlockCase& c : cases) {
      const EncodedText encoded = EncodedWith(runs, c.utf8);
      EXPECT_EQ(encoded.bytes, c.bytes) << name << ": " << c.utf8;
      EXPECT_EQ(encoded.written.problem, c.problem) << name << ": " << c.utf8;
      EXPECT_EQ(encoded.written.faultOffset, c.offset) << name << ": " << c.utf8;
      EXPECT_EQ(encoded.written.faultLength, c.length) << name << ": " << c.utf8;
      EXPECT_EQ(encoded.written.lineFeeds, c.lineFeeds) << name << ": " << c.utf8;
    }
  }
}

// Random texts of the pieces a list is made of, whole and broken, cut
// anywhere: the vector path gives exactly what the scalar loop gives, into
// another buffer and in place.
TEST(Cp932, TheVectorPathAgreesWithTheScalarLoopOnRandomTexts) {
  const cp932::RunEncoder vector = cp932::VectorRunEncoder();
  if (vector == nullptr) GTEST_SKIP() << "this CPU has no vector path";
  const char* const pieces[] = {
      "a",      " ",      "1975/08/25 ",  "\n",           "\r\n",     "#",    "田",   "中",       "あ",
      "か",     "ハ",     "\u3099",       "\u309A",       "゛",       "ｶ",    "§",    "é",        "😀",
      "\u3094", "\uD55C", "\xED\xA0\x80", "\xE0\x82\xA7", "\xE6\x97", "\xFF", "\x80", "漢字かな", "あいう漢字",
  };
  std::mt19937 random(15);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  // Mostly kana and kanji, as in a Japanese list, so that blocks fill up.
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<std::size_t> count(0, 60);
  for (int round = 0; round < 20000; ++round) {
    std::string utf8;
    for (std::size_t n = count(random); n > 0; --n) utf8 += kind(random) == 0 ? pieces[piece(random)] : "漢";
    const std::pair<EncodedText, EncodedText> pairs[] = {
        {EncodedWith(nullptr, utf8), EncodedWith(vector, utf8)},
        {EncodedInPlace(nullptr, utf8), EncodedInPlace(vector, utf8)},
    };
    for (const auto& [scalar, vectored] : pairs) {
      ASSERT_EQ(vectored.bytes, scalar.bytes) << utf8;
      ASSERT_EQ(vectored.written.size, scalar.written.size) << utf8;
      ASSERT_EQ(vectored.written.problem, scalar.written.problem) << utf8;
      ASSERT_EQ(vectored.written.faultOffset, scalar.written.faultOffset) << utf8;
      ASSERT_EQ(vectored.written.faultLength, scalar.written.faultLength) << utf8;
      ASSERT_EQ(vectored.written.lineFeeds, scalar.written.lineFeeds) << utf8;
    }
  }
}

TEST(Cp932, ErrorsSayWhatIsWrongWithTheTextShownSafely) {
  const std::pair<std::string, std::string> cases[] = {
      {"A😀B", "the database name \"A😀B\" has a character that code page 932 cannot hold: \"😀\""},
      {"ab\xFF"
       "cd",
       "the database name \"ab\\xFFcd\" is not valid UTF-8: \"\\xFF\""},
      {"\x1B]0;x\x07\x93", "the database name \"\\x1B]0;x\\x07\\x93\" is not valid UTF-8: \"\\x93\""},
  };
  for (const auto& [utf8, message] : cases) {
    try {
      cp932::FromUtf8(utf8);
      ADD_FAILURE() << "no error for " << message;
    } catch (const ConvertError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

TEST(Cp932, FileNamesThatAreNotUtf8ButCodePage932AreTakenAsTheyStand) {
  EXPECT_EQ(cp932::FromFileName("\x97\x46\x92\x42"), "\x97\x46\x92\x42");  // 友達
  EXPECT_EQ(cp932::FromFileName("友達"), "\x97\x46\x92\x42");
  EXPECT_THROW(cp932::FromFileName("\x97\x46\xFF"), ConvertError);
}

TEST(Cp932, ShowsBytesAsUtf8WithUnknownBytesEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x93\x63\x92\x86", "田中"},
      {"\xB1\x5C\x7E", "ｱ\\~"},
      {"a\xFD"
       "b",
       "a\\xFDb"},
      {"a\x93", "a\\x93"},
      {"\x80\xA0\x85\x40", "\\x80\\xA0\\x85@"},
      {"\xF0\x40", "\uE000"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(cp932::ToUtf8(bytes), shown);
  EXPECT_TRUE(cp932::IsCodePage932("\x93\x63 a\xB1"));
  EXPECT_FALSE(cp932::IsCodePage932("\x93"));
}

// The table by byte reads every byte alone, and every pair of bytes, as the
// search of the code page does; ToUtf8 on them gives what that search gives,
// across the chunks it writes in.
TEST(Cp932, TheDecodeTableReadsEveryByteAndPairAsTheSearchDoes) {
  std::string every;
  std::string expected;
  const auto expect = [&](std::string_view bytes) {
    const auto [codePoint, length] = cp932::DecodeCp932Searched(bytes);
    if (codePoint == cp932::kNoCharacter) {
      expected += cp932::EscapedByte(static_cast<unsigned char>(bytes[0]));
    } else {
      cp932::AppendUtf8(codePoint, expected);
    }
    return length;
  };
  for (unsigned byte = 0; byte < 256; ++byte) {
    const std::string alone(1, static_cast<char>(byte));
    ASSERT_EQ(cp932::DecodeCp932(alone), cp932::DecodeCp932Searched(alone)) << "byte " << byte;
    for (unsigned trail = 0; trail < 256; ++trail) {
      const std::string pair{static_cast<char>(byte), static_cast<char>(trail)};
      ASSERT_EQ(cp932::DecodeCp932(pair), cp932::DecodeCp932Searched(pair)) << "bytes " << byte << " " << trail;
      every += pair;
    }
  }
  for (std::string_view rest = every; !rest.empty();) rest.remove_prefix(expect(rest));
  const std::string shown = cp932::ToUtf8(every);
  const auto differs = std::mismatch(shown.begin(), shown.end(), expected.begin(), expected.end());
  EXPECT_EQ(shown, expected) << "first difference at offset " << (differs.first - shown.begin());
}

// Where file names are bytes, a window text must name the very file: every
// name comes back byte for byte, whatever it holds.
TEST(Cp932, FileNamesRideInWindowTextsByteForByte) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"friends.tbl", u"friends.tbl"},
      {"友達.tbl", u"友達.tbl"},
      {"\x97\x46\x92\x42.tbl",
       u"\xDC97"
       "F"
       u"\xDC92"
       "B.tbl"},                                // 友達 in code page 932
      {"\xC3\xA9", u"é"},                       // ﾃｩ, which reads as UTF-8 too
      {"\xED\xB2\x97", u"\xDCED\xDCB2\xDC97"},  // a surrogate spelt in UTF-8 is no character
      {"a\xE3\x81", u"a\xDCE3\xDC81"},          // a character cut short
      {"\x80\xFF", u"\xDC80\xDCFF"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(cp932::Utf16FromFileName(bytes), text) << cp932::ShownFileName(bytes);
    EXPECT_EQ(cp932::FileNameFromUtf16(text), bytes) << cp932::ShownFileName(bytes);
  }
  // A text's own lone surrogates are no bytes of a name.
  EXPECT_EQ(cp932::FileNameFromUtf16(u"a\xD800"
                                     u"b\xDC41"),
            "a\uFFFDb\uFFFD");
}

TEST(Cp932, ACodePage932FileNameReadsInItsCharactersWhereTheyGiveItsBytesBack) {
  EXPECT_EQ(cp932::Cp932NameAsUtf8("\x97\x46\x92\x42"), "友達");
  EXPECT_EQ(cp932::Cp932NameAsUtf8("\x83\x66\x81\x5B\x83\x5E 2"), "データ 2");
  EXPECT_EQ(cp932::Cp932NameAsUtf8("友達"), std::nullopt);          // UTF-8 already
  EXPECT_EQ(cp932::Cp932NameAsUtf8("\x97\x46\xFF"), std::nullopt);  // not code page 932
  EXPECT_EQ(cp932::Cp932NameAsUtf8("\x87\x90"), std::nullopt);      // ≒ twice in the code page: 81 E0 comes back
}

TEST(Cp932, ShowsAFileNameAsAPersonReadsIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"友達.tbl", "友達.tbl"},
      {"\x97\x46\x92\x42.tbl", "友達.tbl"},
      {"caf\xE9.tbl", "caf\\xE9.tbl"},  // Latin-1: neither
      {"友\xFF", "友\\xFF"},            // UTF-8 with a stray byte
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(cp932::ShownFileName(bytes), shown);
}

}  // namespace
}  // namespace korvel
