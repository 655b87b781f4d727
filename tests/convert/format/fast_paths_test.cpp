// Each fast path against the rule it stands for, on random bytes made of what
// lists and databases hold: stop bytes, bytes just below and above them,
// Shift-JIS, line ends. Release builds check no assertion, so this holds the
// fast paths to their rules in every build.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "convert/format/list_source.h"
#include "convert/format/list_writer.h"
#include "convert/format/palm_db.h"
#include "convert/format/pdb_reader.h"
#include "convert/format/plain_record_fast.h"
#include "convert/format/source_list.h"
#include "convert/to_database.h"
#include "tests/support/string_sink.h"

namespace korvel {
namespace {

using namespace std::string_view_literals;

// Bytes that matter to the rules, each as likely as a plain letter.
class RandomBytes {
 public:
  explicit RandomBytes(unsigned seed) : random_(seed) {}
  std::string Text(std::size_t most) {
    std::string text(std::uniform_int_distribution<std::size_t>(0, most)(random_), 'a');
    for (char& byte : text) byte = Byte();
    return text;
  }
  // Mostly bytes above the stops, as lists mostly are.
  std::string MostlyPlain(std::size_t most) {
    std::string text = Text(most);
    for (char& byte : text) {
      if (Below(8) != 0) byte = Below(2) == 0 ? 'x' : '\x93';
    }
    return text;
  }
  char Byte() {
    static constexpr std::string_view kBytes = " \n\r\t#\0!\"\x1F\x24\x40\x93\x63\x80\xFFx0?b"sv;
    return kBytes[Below(kBytes.size())];
  }
  std::size_t Below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }

 private:
  std::mt19937 random_;
};

TEST(FastPaths, TextScansAgreeWithTheByteLoop) {
  RandomBytes random(28);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = round % 2 == 0 ? random.Text(150) : random.MostlyPlain(150);
    ASSERT_EQ(TextLength(text), line_rules::TextLengthByTheRules(text)) << round;
    ASSERT_EQ(LastLineFeed(text), text.rfind('\n')) << round;
    if (text.size() < blocks::kBlock) {
      // The bytes before a short text are read and must not count.
      std::string line(blocks::kBlock, '\0');
      for (char& byte : line) byte = random.Byte();
      line += text;
      ASSERT_EQ(line_rules::ShortTextLength(line.data() + line.size(), text.size()),
                line_rules::TextLengthByTheRules(text))
          << round;
    }
  }
}

TEST(FastPaths, RecordPiecesAgreeWithThePlainCut) {
  RandomBytes random(43);
  const std::string heads[] = {"1975/08/25 xx ", "2001/04/01 a ", "2001/04/01 b 0123456789 ", "1\n", "?"};
  for (int round = 0; round < 20000; ++round) {
    const std::string& head = heads[random.Below(std::size(heads))];
    const std::string ends[] = {"\n", "\r\n", "", random.Text(3) + "\n"};
    const std::string bytes = head + random.MostlyPlain(round % 8 == 0 ? 800 : 80) + ends[random.Below(4)] +
                              random.Text(random.Below(2) * 80);
    for (const DataKind kind : {DataKind::Birthday, DataKind::Anniversary}) {
      std::string_view fast = bytes;
      std::string_view plain = bytes;
      const RecordPiece found = line_rules::scans::TakeRecordPiece(fast, kind);
      const RecordPiece expected = TakeRecordPieceByTheRules(plain, kind);
      ASSERT_EQ(found.piece.data(), expected.piece.data()) << round;
      ASSERT_EQ(found.piece.size(), expected.piece.size()) << round;
      ASSERT_EQ(found.text.size(), expected.text.size()) << round;
      if (!expected.text.empty()) {
        ASSERT_EQ(found.text.data(), expected.text.data()) << round;
      }
      ASSERT_EQ(fast.size(), plain.size()) << round;
    }
  }
}

TEST(FastPaths, RecordChecksAgreeWithTheRules) {
  RandomBytes random(12);
  for (int round = 0; round < 40000; ++round) {
    std::string record(kRecordFixedBytes, '\0');
    for (char& byte : record) byte = random.Below(4) == 0 ? random.Byte() : '\0';
    record[kMonthOffset] = random.Byte();
    for (std::size_t k = 0; k < 4; ++k) record[kYearOffset + k] = random.Below(3) == 0 ? random.Byte() : '1';
    if (random.Below(4) != 0) record[kMarkerOffset] = kRecordMarker;
    record += round % 2 == 0 ? random.MostlyPlain(700) : random.Text(40);
    record += random.Below(8) == 0 ? random.Byte() : '\0';
    if (random.Below(16) == 0) record.resize(random.Below(record.size()) + 1);
    ASSERT_EQ(plain_record_scans::IsPlainAsWritten(record), plain_record_rules::IsPlainAsWritten(record)) << round;
    if (record.size() >= kSmallestRecordBytes) {
      ASSERT_EQ(plain_record_scans::TextHoldsLowByte(record), plain_record_rules::TextHoldsLowByte(record)) << round;
    }
  }
}

// Every length of text a plain line takes, read back from a database: the
// writer's lines are those of SourceLineFor, byte for byte.
TEST(FastPaths, PlainLinesAreTheLinesOfTheRule) {
  for (const DataKind kind : {DataKind::Birthday, DataKind::Anniversary}) {
    std::string list;
    for (std::size_t length = 0; length <= kMostPlainTextBytes; ++length) {
      list += "19" + std::to_string(10 + length % 90) + "/" + std::to_string(10 + length % 3) + "/2" +
              std::to_string(length % 9) + (kind == DataKind::Anniversary ? " a " : " xx ") +
              std::string(length, length % 2 == 0 ? 'x' : '\x93') + "\n";
    }
    test::StringSink database;
    ListToDatabase(list, "fast", kind, database);
    const PdbDatabase db = ReadPdb(database.bytes());
    ASSERT_EQ(db.records.size(), kMostPlainTextBytes + 1);
    std::string expected;
    for (const PdbRecord& record : db.records) {
      ASSERT_TRUE(record.plain) << record.text.size();
      expected += SourceLineFor(record, kind);
    }
    test::StringSink lines;
    SourceLineWriter writer(lines, kind);
    writer.Write(db.records);
    writer.Flush();
    ASSERT_EQ(lines.bytes().size(), expected.size());
    const auto differ = std::mismatch(expected.begin(), expected.end(), lines.bytes().begin());
    EXPECT_EQ(differ.first, expected.end()) << "first differs at offset " << differ.first - expected.begin();
  }
}

}  // namespace
}  // namespace korvel
