#pragma once

#include <array>

#include "cli/option_table.h"
#include "convert/format/data_kind.h"
#include "convert/format/dates.h"
#include "convert/format/export_writer.h"
#include "convert/import.h"

// The option tables of tbl2pdb and pdb2tbl. Adding an option touches its
// table here, its entries in the catalogue and its manual page.
namespace korvel::cli {

enum Tbl2pdbOption {
  kKindOption,
  kListEncodingOption,
  kNameOption,
  kDatabaseOutputOption,
  kVerboseOption,
  kListOption,
  kFromOption,
  kSpaceOption,
  kDateOrderOption
};
extern const ProgramDeclaration kTbl2pdb;

// The values of tbl2pdb's options that take one of a few words.
inline constexpr std::array kKindChoices = {Choice<DataKind>{"birthday", DataKind::Birthday},
                                            Choice<DataKind>{"anniversary", DataKind::Anniversary}};
inline constexpr std::array kFormatChoices = {
    Choice<FormatChoice>{"auto", FormatChoice::Auto}, Choice<FormatChoice>{"list", FormatChoice::List},
    Choice<FormatChoice>{"vcard", FormatChoice::Vcard}, Choice<FormatChoice>{"icalendar", FormatChoice::Icalendar},
    Choice<FormatChoice>{"csv", FormatChoice::Csv}};
inline constexpr std::array kSpaceChoices = {Choice<SpaceChoice>{"ideographic", SpaceChoice::Ideographic},
                                             Choice<SpaceChoice>{"underscore", SpaceChoice::Underscore},
                                             Choice<SpaceChoice>{"keep", SpaceChoice::Keep}};
inline constexpr std::array kDateOrderChoices = {Choice<DateOrder>{"mdy", DateOrder::MonthFirst},
                                                 Choice<DateOrder>{"dmy", DateOrder::DayFirst}};

// The values of pdb2tbl's --to.
inline constexpr std::array kExportFormatChoices = {
    Choice<ExportFormat>{"list", ExportFormat::List}, Choice<ExportFormat>{"icalendar", ExportFormat::ICalendar},
    Choice<ExportFormat>{"vcard", ExportFormat::VCard}, Choice<ExportFormat>{"csv", ExportFormat::Csv}};

enum Pdb2tblOption { kListOutputOption, kExportFormatOption, kWrittenEncodingOption, kForceOption, kInfoOption };
extern const ProgramDeclaration kPdb2tbl;

}  // namespace korvel::cli
