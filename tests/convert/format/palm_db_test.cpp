#include "convert/format/palm_db.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_files.h"

namespace korvel {
namespace {

using namespace std::string_literals;

using test::StringSink;

struct ReverseCase {
  std::uint32_t value;
  int count;
  std::uint32_t reversed;
};

class ReverseBytesTable : public ::testing::TestWithParam<ReverseCase> {};

TEST_P(ReverseBytesTable, ReversesTheLowBytes) {
  EXPECT_EQ(ReverseBytes(GetParam().value, GetParam().count), GetParam().reversed);
}

INSTANTIATE_TEST_SUITE_P(Values, ReverseBytesTable,
                         ::testing::Values(ReverseCase{0x11223344U, 4, 0x44332211U}, ReverseCase{0x0102U, 2, 0x0201U},
                                           ReverseCase{0xAABB0102U, 2, 0x0201U},
                                           ReverseCase{0x80000000U, 4, 0x00000080U},
                                           ReverseCase{0xFFFFFFFFU, 4, 0xFFFFFFFFU}));

std::string HeaderOf(std::uint16_t count, std::string_view name, DataKind kind) {
  StringSink sink;
  WriteDbHeader(sink, count, name, kind);
  return sink.bytes();
}

TEST(WriteDbHeader, EmptyDatabaseIsTheHeaderAlone) {
  const std::string expected =
      "friends"s + std::string(25, '\0') + std::string(28, '\0') + "BthD" + "Korv" + std::string(8, '\0') + "\0\0"s;
  EXPECT_TRUE(test::SameBytes(expected, HeaderOf(0, "friends", DataKind::Birthday)));
}

TEST(WriteDbHeader, StoresTheRecordCountBigEndian) {
  const std::string header = HeaderOf(300, "x", DataKind::Birthday);
  EXPECT_EQ(header.substr(76), "\x01\x2C");
  EXPECT_EQ(HeaderOf(65535, "x", DataKind::Birthday).substr(76), "\xFF\xFF");
}

TEST(WriteDbHeader, ThirtyOneByteNameEndsWithTheFieldsZeroByte) {
  const std::string name(31, 'N');
  const std::string header = HeaderOf(0, name, DataKind::Birthday);
  EXPECT_EQ(header.substr(0, 32), name + '\0');
  EXPECT_EQ(header[32], '\0');
}

TEST(WriteDbHeader, TypeCodeFollowsTheKind) {
  EXPECT_EQ(HeaderOf(0, "x", DataKind::Birthday).substr(60, 8), "BthDKorv");
  EXPECT_EQ(HeaderOf(0, "x", DataKind::Anniversary).substr(60, 8), "AnvDKorv");
  EXPECT_EQ(HeaderOf(0, "x", DataKind::Other).substr(60, 8), "DiaDKorv");
}

struct ShortenCase {
  const char* label;
  std::string name;
  std::string shortened;
};

void PrintTo(const ShortenCase& c, std::ostream* os) { *os << c.label; }

class ShortenDbNameTable : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenDbNameTable, KeepsWholeCharactersWithin31Bytes) {
  EXPECT_EQ(ShortenDbName(GetParam().name), GetParam().shortened);
}

// 0x89 0xD4 is one double-byte character; 0xB1 is a single-byte katakana.
INSTANTIATE_TEST_SUITE_P(
    Names, ShortenDbNameTable,
    ::testing::Values(ShortenCase{"fits", std::string(31, 'a'), std::string(31, 'a')},
                      ShortenCase{"one_byte_over", std::string(32, 'a'), std::string(31, 'a')},
                      ShortenCase{"double_byte_ends_at_31", std::string(29, 'a') + "\x89\xD4" + "b",
                                  std::string(29, 'a') + "\x89\xD4"},
                      ShortenCase{"double_byte_would_cross_31", std::string(30, 'a') + "\x89\xD4",
                                  std::string(30, 'a')},
                      ShortenCase{"lead_byte_range_e0_fc", std::string(30, 'a') + "\xE0\x40", std::string(30, 'a')},
                      ShortenCase{"trail_byte_5c_is_not_a_lead", "\x95\x5C" + std::string(30, 'a'),
                                  "\x95\x5C" + std::string(29, 'a')},
                      ShortenCase{"single_byte_katakana", std::string(40, '\xB1'), std::string(31, '\xB1')},
                      ShortenCase{"all_double_byte", "\x89\xD4\x8E\x71"s + std::string(30, '\x82'),
                                  "\x89\xD4\x8E\x71"s + std::string(26, '\x82')}),
    [](const ::testing::TestParamInfo<ShortenCase>& info) { return std::string(info.param.label); });

TEST(WriteRecord, BirthdayRecordHoldsDateMarkerAndText) {
  StringSink sink;
  WriteRecord(sink, RecordOf(SourceLine("1975/08/25 xx TARO\r\n"), DataKind::Birthday));
  const std::string expected =
      "\x08\x19"
      "1975r"s +
      std::string(9, '\0') + "TARO\0"s;
  EXPECT_TRUE(test::SameBytes(expected, sink.bytes()));
  EXPECT_EQ(sink.bytes().size(), RecordBytes(4));
}

TEST(WriteRecord, TextsOfAnyLengthEndInOneZeroByte) {
  for (const std::size_t length : {0, 1, 64, 65, 625}) {
    const std::string text(length, '\x93');
    StringSink sink;
    WriteRecord(sink, Record{{'1', '9', '7', '5'}, 8, 25, text});
    EXPECT_TRUE(
        test::SameBytes("\x08\x19"
                        "1975r"s +
                            std::string(9, '\0') + text + '\0',
                        sink.bytes()))
        << length;
  }
}

TEST(WriteRecordEntry, OffsetBigEndianThenFourZeroBytes) {
  StringSink sink;
  WriteRecordEntry(sink, 0x01020304U);
  EXPECT_TRUE(test::SameBytes("\x01\x02\x03\x04\0\0\0\0"s, sink.bytes()));
}

// Records every write it takes.
class WriteLog final : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    sizes.push_back(bytes.size());
    all.append(bytes);
  }
  std::vector<std::size_t> sizes;
  std::string all;
};

TEST(GatheredWrites, GivesTheSameBytesInFullBlocksAndTheRestOnlyWhenFlushed) {
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  WriteLog sink;
  GatheredWrites gathered(sink);
  std::string expected;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{17}, kBlock - 17, std::size_t{1}, 2 * kBlock + 5, std::size_t{700}}) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(expected.size() + i);
    gathered.Write(bytes);
    expected += bytes;
  }
  EXPECT_EQ(sink.sizes, std::vector<std::size_t>(3, kBlock));
  gathered.Flush();
  gathered.Flush();
  EXPECT_EQ(sink.sizes, (std::vector<std::size_t>{kBlock, kBlock, kBlock, expected.size() - 3 * kBlock}));
  EXPECT_TRUE(test::SameBytes(expected, sink.all));
}

// A large output goes on in larger blocks once 16 MiB have gone; the bytes
// stay the same, also those written in place.
TEST(GatheredWrites, HandsOnLargerBlocksAfterSixteenMebibytes) {
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  WriteLog sink;
  GatheredWrites gathered(sink);
  std::string expected;
  for (unsigned i = 0; expected.size() < (std::size_t{17} << 20); ++i) {
    const std::string bytes((i * 7919U) % 3000U, static_cast<char>(i));
    if (i % 3 == 0) {
      std::memcpy(gathered.Room(bytes.size()), bytes.data(), bytes.size());
      gathered.Took(bytes.size());
    } else {
      gathered.Write(bytes);
    }
    expected += bytes;
  }
  gathered.Flush();
  ASSERT_TRUE(test::SameBytes(expected, sink.all));
  std::size_t handedOn = 0;
  std::size_t i = 0;
  for (; handedOn < GatheredWrites::kLargeOutputBytes; ++i) {
    ASSERT_LE(sink.sizes[i], kBlock) << "write " << i;
    handedOn += sink.sizes[i];
  }
  EXPECT_GT(sink.sizes[i], kBlock);
  for (; i + 1 < sink.sizes.size(); ++i) {
    EXPECT_LE(sink.sizes[i], GatheredWrites::kLargeBlockBytes) << "write " << i;
    EXPECT_GT(sink.sizes[i], GatheredWrites::kLargeBlockBytes - 3000) << "write " << i;
  }
}

}  // namespace
}  // namespace korvel
