#include "cli/programs.h"

#include <array>

namespace korvel::cli {
namespace {

using messages::Msg;

constexpr std::array kTbl2pdbOptions = {
    OptionSpec{kKindOption, "-k", "--kind", Msg::ValueKind, Msg::OptionKind, Completion::Choices,
               "birthday anniversary"},
    OptionSpec{kListEncodingOption, "-e", "--encoding", Msg::ValueEncoding, Msg::OptionListEncoding,
               Completion::Choices, "auto cp932 utf-8 utf-16"},
    OptionSpec{kNameOption, "-n", "--name", Msg::ValueName, Msg::OptionName},
    OptionSpec{kDatabaseOutputOption, "-o", "--output", Msg::ValuePath, Msg::OptionDatabaseOutput,
               Completion::DatabaseFiles},
    OptionSpec{kVerboseOption, "-v", "--verbose", std::nullopt, Msg::OptionVerbose},
    OptionSpec{kListOption, "", "--list", std::nullopt, Msg::OptionList},
};

constexpr std::array kPdb2tblOptions = {
    OptionSpec{kListOutputOption, "-o", "--output", Msg::ValuePath, Msg::OptionListOutput, Completion::ListFiles},
    OptionSpec{kWrittenEncodingOption, "-e", "--encoding", Msg::ValueEncoding, Msg::OptionWrittenEncoding,
               Completion::Choices, "cp932 utf-8"},
    OptionSpec{kForceOption, "", "--force", std::nullopt, Msg::OptionForce},
    OptionSpec{kInfoOption, "", "--info", std::nullopt, Msg::OptionInfo},
};

}  // namespace

const ProgramSpec kTbl2pdb{"tbl2pdb", Msg::Tbl2pdbUsage, kTbl2pdbOptions, Completion::ListFiles};
const ProgramSpec kPdb2tbl{"pdb2tbl", Msg::Pdb2tblUsage, kPdb2tblOptions, Completion::DatabaseFiles};

}  // namespace korvel::cli
