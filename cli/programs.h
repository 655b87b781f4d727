#pragma once

#include "cli/option_table.h"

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

enum Pdb2tblOption { kListOutputOption, kExportFormatOption, kWrittenEncodingOption, kForceOption, kInfoOption };
extern const ProgramDeclaration kPdb2tbl;

}  // namespace korvel::cli
