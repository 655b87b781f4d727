#include "convert/cp932.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

}  // namespace
}  // namespace korvel
