#include "cli/programs.h"

#include <array>

namespace korvel::cli {
namespace {

using messages::Msg;

constexpr std::array kTbl2pdbOptions = {
    OptionDeclaration{kKindOption, "-k", "--kind", Msg::ValueKind, Msg::OptionKind, Completion::Choices,
                      ChoiceWords<kKindChoices>()},
    OptionDeclaration{kListEncodingOption, "-e", "--encoding", Msg::ValueEncoding, Msg::OptionListEncoding,
                      Completion::Choices, "auto cp932 utf-8 utf-16"},
    OptionDeclaration{kFromOption, "", "--from", Msg::ValueFormat, Msg::OptionFrom, Completion::Choices,
                      ChoiceWords<kFormatChoices>()},
    OptionDeclaration{kSpaceOption, "", "--space", Msg::ValueSpace, Msg::OptionSpace, Completion::Choices,
                      ChoiceWords<kSpaceChoices>()},
    OptionDeclaration{kDateOrderOption, "", "--date-order", Msg::ValueOrder, Msg::OptionDateOrder, Completion::Choices,
                      ChoiceWords<kDateOrderChoices>()},
    OptionDeclaration{kNameOption, "-n", "--name", Msg::ValueName, Msg::OptionName},
    OptionDeclaration{kDatabaseOutputOption, "-o", "--output", Msg::ValuePath, Msg::OptionDatabaseOutput,
                      Completion::DatabaseFiles},
    OptionDeclaration{kVerboseOption, "-v", "--verbose", std::nullopt, Msg::OptionVerbose},
    OptionDeclaration{kListOption, "", "--list", std::nullopt, Msg::OptionList},
};

constexpr std::array kPdb2tblOptions = {
    OptionDeclaration{kListOutputOption, "-o", "--output", Msg::ValuePath, Msg::OptionListOutput,
                      Completion::SourceFiles},
    OptionDeclaration{kExportFormatOption, "", "--to", Msg::ValueFormat, Msg::OptionTo, Completion::Choices,
                      ChoiceWords<kExportFormatChoices>()},
    OptionDeclaration{kWrittenEncodingOption, "-e", "--encoding", Msg::ValueEncoding, Msg::OptionWrittenEncoding,
                      Completion::Choices, "cp932 utf-8"},
    OptionDeclaration{kForceOption, "", "--force", std::nullopt, Msg::OptionForce},
    OptionDeclaration{kInfoOption, "", "--info", std::nullopt, Msg::OptionInfo},
};

}  // namespace

const ProgramDeclaration kTbl2pdb{"tbl2pdb", Msg::Tbl2pdbUsage, kTbl2pdbOptions, Completion::SourceFiles};
const ProgramDeclaration kPdb2tbl{"pdb2tbl", Msg::Pdb2tblUsage, kPdb2tblOptions, Completion::DatabaseFiles};

}  // namespace korvel::cli
