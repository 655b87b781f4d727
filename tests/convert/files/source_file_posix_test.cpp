#include "convert/files/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "convert/error.h"
#include "tests/support/test_files.h"

namespace korvel {
namespace {

// Two record lines among comments; a spool keeps the record lines alone.
const std::string kList = "# friends\n1975/08/25 TARO\n# and\n2001/04/01 HANAKO";
const std::string kUtf8List = "\xEF\xBB\xBF" + kList;
const std::vector<std::string> kAll = {"# friends\n", "1975/08/25 TARO\n", "# and\n", "2001/04/01 HANAKO"};
const std::vector<std::string> kRecords = {"1975/08/25 TARO\n", "2001/04/01 HANAKO"};

// What one pass gives: its pieces, or a refusal.
struct PassGives {
  std::vector<std::string> pieces;
  bool refused = false;
};
const PassGives kRefused{{}, true};

enum class Kind { Regular, Fifo };

struct PassPlanCase {
  const char* label;
  Kind kind;
  std::string bytes;
  SourceFile::Passes passes;
  EncodingChoice encoding;
  std::vector<PassGives> gives;  // pass by pass
};

void PrintTo(const PassPlanCase& c, std::ostream* os) { *os << c.label; }

std::vector<std::string> PiecesOf(ListPass& pass) {
  std::vector<std::string> pieces;
  std::string_view piece;
  while (pass.Next(piece)) pieces.emplace_back(piece);
  return pieces;
}

// Writes `bytes` into the FIFO `path` once a reader opens it.
std::thread FifoWriter(const std::filesystem::path& path, const std::string& bytes) {
  EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
  return std::thread([path, &bytes] {
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (std::string_view rest = bytes; !rest.empty();) {
      const ssize_t written = write(fd, rest.data(), rest.size());
      if (written <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    close(fd);
  });
}

class SourcePassPlan : public ::testing::TestWithParam<PassPlanCase> {};

// A regular file is read anew each pass, a source read once again from its
// spool (its record lines alone), and without one not at all.
TEST_P(SourcePassPlan, EachPassReadsWhatThePlanSays) {
  const PassPlanCase& c = GetParam();
  const test::TempDir dir;
  const std::filesystem::path path = dir / "list.tbl";
  std::thread writer;
  if (c.kind == Kind::Regular) {
    test::WriteFile(path, c.bytes);
  } else {
    writer = FifoWriter(path, c.bytes);
  }
  {
    SourceFile source(path, false, c.passes, c.encoding);
    for (std::size_t k = 0; k < c.gives.size(); ++k) {
      if (!c.gives[k].refused) {
        EXPECT_EQ(PiecesOf(*source.Pass()), c.gives[k].pieces) << "pass " << k + 1;
        continue;
      }
      try {
        source.Pass();
        ADD_FAILURE() << "pass " << k + 1 << " was not refused";
      } catch (const ConvertError& error) {
        EXPECT_EQ(error.Describe(messages::Language::English),
                  "cannot read the source list \"" + path.string() + "\": it was read once already");
        EXPECT_EQ(
            error.Describe(messages::Language::Japanese),
            "変換元ファイル「" + path.string() + "」をもう一度読み込むことはできません: 一度しか読めない入力です");
      }
    }
  }
  if (writer.joinable()) writer.join();
}

using enum SourceFile::Passes;
using enum Kind;
constexpr EncodingChoice kAuto = EncodingChoice::Auto;
constexpr EncodingChoice kCp932 = EncodingChoice::Cp932;

INSTANTIATE_TEST_SUITE_P(
    Sources, SourcePassPlan,
    ::testing::Values(PassPlanCase{"regular_list", Regular, kList, Several, kAuto, {{kAll}, {kAll}, {kAll}}},
                      PassPlanCase{"regular_list_told_cp932", Regular, kList, Several, kCp932, {{kAll}, {kAll}}},
                      PassPlanCase{"regular_list_of_one_pass", Regular, kList, One, kAuto, {{kAll}, {kAll}}},
                      PassPlanCase{
                          "regular_utf8_list", Regular, kUtf8List, Several, kAuto, {{kAll}, {kRecords}, {kRecords}}},
                      PassPlanCase{"fifo_list", Fifo, kList, Several, kAuto, {{kAll}, {kRecords}, {kRecords}}},
                      PassPlanCase{"fifo_list_told_cp932", Fifo, kList, Several, kCp932, {{kAll}, {kRecords}}},
                      PassPlanCase{"fifo_utf8_list", Fifo, kUtf8List, Several, kAuto, {{kAll}, {kRecords}}},
                      PassPlanCase{"fifo_list_of_one_pass", Fifo, kList, One, kAuto, {{kAll}, kRefused}}),
    [](const ::testing::TestParamInfo<PassPlanCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace korvel
