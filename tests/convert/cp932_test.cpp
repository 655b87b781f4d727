#include "convert/cp932.h"

#include <gtest/gtest.h>

#include "convert/error.h"

namespace korvel {
namespace {

TEST(Cp932, EncodesJapaneseAndAscii) {
  EXPECT_EQ(cp932::TryFromUtf8("田中 Taro"), std::optional<std::string>("\x93\x63\x92\x86 Taro"));
  EXPECT_EQ(cp932::TryFromUtf8("ｱ"), std::optional<std::string>("\xB1"));
  EXPECT_EQ(cp932::TryFromUtf8("①～"), std::optional<std::string>("\x87\x40\x81\x60"));
}

TEST(Cp932, RefusesWhatItCannotHoldInsteadOfWritingQuestionMarks) {
  EXPECT_EQ(cp932::TryFromUtf8("x😀"), std::nullopt);
  EXPECT_EQ(cp932::TryFromUtf8("\xFF"), std::nullopt);
  try {
    cp932::FromUtf8("A😀B", "the database name");
    FAIL() << "no error";
  } catch (const ConvertError& error) {
    EXPECT_STREQ(error.what(), "the database name \"A😀B\" has a character that code page 932 cannot hold: \"😀\"");
  }
}

TEST(Cp932, ShowsBytesAsUtf8WithUnknownBytesEscaped) {
  EXPECT_EQ(cp932::ToUtf8("\x93\x63\x92\x86"), "田中");
  EXPECT_EQ(cp932::ToUtf8("a\xFD"
                          "b"),
            "a\\xFDb");
  EXPECT_EQ(cp932::ToUtf8("a\x93"), "a\\x93");
}

}  // namespace
}  // namespace korvel
