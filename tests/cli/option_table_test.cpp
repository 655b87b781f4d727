#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/programs.h"
#include "tests/support/test_files.h"

namespace korvel::cli {
namespace {

const ProgramDeclaration* const kPrograms[] = {&kTbl2pdb, &kPdb2tbl};

// The names of every option a program takes, its own and the common ones.
std::vector<std::string_view> OptionNames(const ProgramDeclaration& program) {
  std::vector<std::string_view> names;
  for (const std::span<const OptionDeclaration> options : {program.options, CommonOptions()}) {
    for (const OptionDeclaration& option : options) {
      if (!option.shortName.empty()) names.push_back(option.shortName);
      names.push_back(option.longName);
    }
  }
  return names;
}

// "--kind" as a manual page spells it: "\-\-kind".
std::string Roff(std::string_view name) {
  std::string roff;
  for (const char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  return roff;
}

TEST(OptionTable, TheManualPageAndTheHelpNameEveryOption) {
  for (const ProgramDeclaration* program : kPrograms) {
    const std::string manual = test::ReadFile(std::string(KORVEL_DOC_DIR) + "/" + std::string(program->name) + ".1.in");
    for (const auto language : {messages::Language::English, messages::Language::Japanese}) {
      const std::string help = HelpText(language, *program);
      for (const std::string_view name : OptionNames(*program)) {
        EXPECT_NE(help.find(std::string(name) + (name.size() == 2 ? ", " : "")), std::string::npos)
            << program->name << " --help lacks " << name;
      }
    }
    for (const std::string_view name : OptionNames(*program)) {
      EXPECT_NE(manual.find(Roff(name)), std::string::npos) << program->name << ".1 lacks " << name;
    }
  }
}

// Columns on a terminal, for the texts of --help: ASCII takes one, the kana
// and kanji (three bytes of UTF-8 each) two.
std::size_t Columns(std::string_view utf8) {
  std::size_t columns = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) columns += 1;
    if (byte >= 0xE0) columns += 2;
  }
  return columns;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Every description begins in column 21, however wide the option's names (its
// value's name in Japanese too), and no line runs past 80 columns.
TEST(OptionTable, TheHelpsDescriptionsShareOneColumn) {
  constexpr std::size_t kColumn = 21;
  for (const ProgramDeclaration* program : kPrograms) {
    for (const auto language : {messages::Language::English, messages::Language::Japanese}) {
      const std::vector<std::string> lines = LinesOf(HelpText(language, *program));
      bool descriptionDue = false;
      for (const std::string& line : lines) {
        EXPECT_LE(Columns(line), 80U) << line;
        const bool continued = line.starts_with(std::string(kColumn, ' '));
        EXPECT_TRUE(continued || !descriptionDue) << "no description after the names before " << line;
        descriptionDue = false;
        if (continued) {
          EXPECT_NE(line[kColumn], ' ') << line;
        } else if (line.starts_with("  -") || line.starts_with("      --")) {
          const std::size_t gap = line.find("  ", line.find_first_not_of(' '));
          descriptionDue = gap == std::string::npos;
          if (!descriptionDue) {
            EXPECT_EQ(Columns(line.substr(0, line.find_first_not_of(' ', gap))), kColumn) << line;
          }
        }
      }
      EXPECT_FALSE(descriptionDue) << program->name;
    }
  }
}

struct SplitCase {
  std::vector<std::string_view> args;
  std::vector<std::pair<int, std::string>> options;
  std::vector<std::string_view> operands;
};

TEST(SplitCommandLine, TakesTheTablesOptionsInEachSpelling) {
  const std::vector<SplitCase> cases = {
      {{"-k", "anniversary", "a.tbl"}, {{kKindOption, "anniversary"}}, {"a.tbl"}},
      {{"--kind=birthday", "--name", "友達", "-v"},
       {{kKindOption, "birthday"}, {kNameOption, "友達"}, {kVerboseOption, ""}},
       {}},
      {{"--output=", "--list", "-", "--", "-o", "x"},
       {{kDatabaseOutputOption, ""}, {kListOption, ""}},
       {"-", "-o", "x"}},
      {{"-n", "--list"}, {{kNameOption, "--list"}}, {}},
  };
  for (const SplitCase& c : cases) {
    const CommandLine line = SplitCommandLine(c.args, kTbl2pdb);
    std::vector<std::pair<int, std::string>> options;
    for (const auto& [id, value] : line.options) options.emplace_back(id, value);
    EXPECT_EQ(options, c.options) << c.args.front();
    EXPECT_EQ(line.operands, c.operands) << c.args.front();
  }
  const CommandLine line = SplitCommandLine({"-h", "--version"}, kPdb2tbl);
  EXPECT_TRUE(line.help && line.version);
}

TEST(SplitCommandLine, RefusesWhatTheTableLacks) {
  struct Refused {
    std::vector<std::string_view> args;
    messages::Msg id;
    std::string text;
  };
  for (const Refused& c : std::vector<Refused>{{{"--kind"}, messages::Msg::OptionNeedsValue, "--kind"},
                                               {{"--verbose=yes"}, messages::Msg::UnknownOption, "--verbose=yes"},
                                               {{"--force"}, messages::Msg::UnknownOption, "--force"},
                                               {{"-kbirthday"}, messages::Msg::UnknownOption, "-kbirthday"}}) {
    try {
      SplitCommandLine(c.args, kTbl2pdb);
      ADD_FAILURE() << c.text << " was taken";
    } catch (const UsageError& error) {
      EXPECT_EQ(error.id, c.id) << c.text;
      EXPECT_EQ(error.text, c.text);
    }
  }
}

}  // namespace
}  // namespace korvel::cli
