// The content lines of vCard and iCalendar files: the fast path tells the
// lines that the plain path tells, in blocks of any size.
#include "convert/format/content_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_files.h"

namespace korvel {
namespace {

class Recorder final : public ContentLineHandler {
 public:
  bool Wants(std::string_view name) override { return name != "PHOTO" && name != "X-SKIP"; }
  void Line(const ContentLine& line) override {
    lines += std::string(line.group) + "|" + std::string(line.name) + "|" + std::string(line.params) + "|" +
             std::string(line.value) + "|" + std::to_string(line.line) + (line.cut ? "|cut\n" : "\n");
  }
  std::string lines;
};

std::string LinesOf(std::string_view text, LineScan scan, std::size_t block) {
  Recorder recorder;
  ContentLineReader reader(recorder, scan);
  for (std::size_t at = 0; at < text.size(); at += block) reader.Read(text.substr(at, block));
  reader.Finish();
  return recorder.lines;
}

// A text as a failure shows it: escaped, a run of one byte as its count.
std::string Shown(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t run = 1;
    while (i + run < text.size() && text[i + run] == text[i]) ++run;
    const auto byte = static_cast<unsigned char>(text[i]);
    char one[8];
    std::snprintf(one, sizeof one, byte < 0x20 || byte >= 0x7F ? "\\x%02X" : "%c", byte);
    if (run > 4) {
      shown += std::string(one) + "{" + std::to_string(run) + "}";
    } else {
      for (std::size_t k = 0; k < run; ++k) shown += one;
    }
    i += run;
  }
  return shown;
}

// The plain path one byte at a time, against the fast one whole and in blocks.
void ExpectTheSameLines(std::string_view text) {
  const std::string plain = LinesOf(text, LineScan::Plain, 1);
  for (const std::size_t block : {text.size() + 1, std::size_t{5}, std::size_t{64}}) {
    const std::string fast = LinesOf(text, LineScan::Fast, block);
    EXPECT_TRUE(fast == plain) << "in blocks of " << block << " of \"" << Shown(text) << "\":\n  fast:  " << Shown(fast)
                               << "\n  plain: " << Shown(plain);
  }
}

TEST(ContentLines, TheFastPathTellsThePlainPathsLinesOfTheFixtures) {
  for (const char* file : {"contacts.vcf", "calendar.ics"}) ExpectTheSameLines(test::ReadDataFile(file));
}

// Texts of the pieces that lines are made of, at random: folds, quotes,
// quoted-printable and its soft breaks, groups, line ends of every kind,
// blank lines, values past what is kept, unwanted lines.
TEST(ContentLines, TheFastPathTellsThePlainPathsLinesOnRandomTexts) {
  const std::vector<std::string> pieces = {"BEGIN",
                                           "FN",
                                           "item1.X-ABDATE",
                                           "PHOTO",
                                           "X-SKIP",
                                           "n",
                                           ";CHARSET=UTF-8",
                                           ";ENCODING=QUOTED-PRINTABLE",
                                           ";quoted-printable",
                                           ";X=\"a:b\"",
                                           ":",
                                           "value",
                                           "=4",
                                           "=\r\n",
                                           "\r\n",
                                           "\n",
                                           "\r",
                                           "\r\n ",
                                           "\n\t",
                                           " ",
                                           "\"",
                                           ";",
                                           ".",
                                           "\xE7\x94\xB0",
                                           std::string(ContentLineReader::kMaxValueBytes - 1, 'v'),
                                           std::string(ContentLineReader::kMaxNameBytes + 1, 'N')};
  std::mt19937 random(31);
  for (int round = 0; round < 1000; ++round) {
    std::string text;
    const auto count = random() % 48;
    for (unsigned i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    ExpectTheSameLines(text);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace korvel
