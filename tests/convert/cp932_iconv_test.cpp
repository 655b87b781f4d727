// Every character of the code page both ways against glibc's CP932, which the
// table was made from: the table's packed layout must give back exactly that.
#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>

#include "convert/cp932.h"

namespace korvel {
namespace {

// `from` converted to `to` by glibc, or nothing when any of it does not convert.
std::optional<std::string> Iconv(const char* to, const char* from, const std::string& text) {
  // iconv_open takes the target encoding first, which is why `to` stands before `from` here and in
  // the calls below.
  const iconv_t converter = iconv_open(to, from);
  // iconv_open fails with the pointer (iconv_t)-1.
  const iconv_t failed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (converter == failed) {
    ADD_FAILURE() << "iconv cannot convert " << from << " to " << to;
    return std::nullopt;
  }
  std::string in = text;
  // Room enough for the inputs here, one character of UTF-8 or two bytes of CP932. With a buffer
  // too small iconv would fail, and that would pass for a character that has no conversion.
  std::string out(16, '\0');
  char* inAt = in.data();
  char* outAt = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  // The second call, without input, writes out what the converter still holds back. The handle is
  // closed before the result is judged, so both ways out release it.
  const bool converted = iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
                         inLeft == 0 &&
                         iconv(converter, nullptr, nullptr, &outAt, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(converter);
  if (!converted) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

std::string Utf8(char32_t codePoint) {
  std::string text;
  cp932::AppendUtf8(codePoint, text);
  return text;
}

TEST(Cp932AgainstGlibc, EncodesEveryCharacterOfTheBasicPlaneAsGlibcDoes) {
  int differences = 0;
  for (char32_t codePoint = 0x80; codePoint < 0x10000; ++codePoint) {
    // Surrogates are no characters and have no UTF-8 form.
    if (codePoint >= 0xD800 && codePoint < 0xE000) continue;
    const std::string utf8 = Utf8(codePoint);
    const std::optional<std::string> expected = Iconv("CP932", "UTF-8", utf8);
    const std::optional<std::string> encoded = cp932::TryFromUtf8(utf8);
    // Two empty results are equal, so a character that both sides refuse counts as agreement.
    // Every difference is counted, but ten at most are shown.
    if (encoded != expected && ++differences <= 10)
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(codePoint);
  }
  EXPECT_EQ(differences, 0);
}

TEST(Cp932AgainstGlibc, ReadsEveryOneAndTwoByteSequenceAsGlibcDoes) {
  int differences = 0;
  const auto check = [&](const std::string& bytes) {
    const std::optional<std::string> expected = Iconv("UTF-8", "CP932", bytes);
    const bool oneCharacter = expected && cp932::Utf16FromUtf8(*expected).size() == 1;
    if (cp932::IsCodePage932(bytes) != oneCharacter || (oneCharacter && cp932::ToUtf8(bytes) != *expected)) {
      if (++differences <= 10) ADD_FAILURE() << cp932::EscapedBytes(bytes, [](unsigned char) { return false; });
    }
  };
  for (int lead = 0x80; lead < 0x100; ++lead) {
    const std::string single(1, static_cast<char>(lead));
    check(single);
    // A byte that is a character by itself, such as B1 for ｱ, gets no trail byte: B1 41 is two
    // characters, which IsCodePage932 accepts and oneCharacter does not, so it would count as a
    // difference.
    if (cp932::IsCodePage932(single)) continue;
    for (int trail = 0; trail < 0x100; ++trail) check(single + static_cast<char>(trail));
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace korvel
