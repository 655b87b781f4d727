#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/format/list_writer.h"
#include "convert/format/pdb_reader.h"
#include "convert/format/record.h"
#include "convert/messages/messages.h"

// How the programs show records and databases as text: tbl2pdb --list,
// pdb2tbl --info and why a record fits no line. The web page shows the same.
namespace korvel::cli {

// Code page 932 bytes for the terminal, as UTF-8: neither undecodable bytes
// nor control bytes, which could drive it, raw.
std::string ShownText(std::string_view bytes);

// One record as --list shows it: "1975/08/25 TARO", without a line end.
std::string ListLine(const Record& record);

// The header as text, one field a line.
std::string InfoText(messages::Language language, const PdbSummary& db);

// `id` (RecordFitsNoLine, RecordLeftOut) for one record that no line carries.
std::string UncarriedText(messages::Language language, messages::Msg id, const UncarriedRecord& record);

// Nothing was written because `uncarried` of the `records` fit no line.
std::string NothingWrittenText(messages::Language language, std::size_t uncarried, std::size_t records);

}  // namespace korvel::cli
